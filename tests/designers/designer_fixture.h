// The editor's main window with the designers installed, a script opened from a temporary
// file, and mouse helpers for the designer's surface.
#pragma once

#include "designers/designers.h"
#include "editor/editor_window_fixture.h"
#include "editor/ui/actions.h"
#include "interpreter/interpreter.h"
#include "test_util.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

// Lets googletest print QString values in quotes in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace velmo::test {

class DesignerFixture : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        // The designers are installed before the window is shown.
        InstallDesigners(*window, host, beeper, paths);
        window->show();
    }
    void TearDown() override
    {
        // Designers still open close without a question.
        QList<QPointer<QWidget>> open;
        // Matches are first gathered in QPointers. If deleting one widget also deletes another,
        // its pointer becomes null and deleting it does nothing.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"frmDesigner" || w->objectName() == u"frmMenuDesigner"
                || w->objectName() == u"frmSelectStdDialog")
                open.append(w);
        for (const QPointer<QWidget> &w : open)
            delete w.data();
    }

    // A script of "code<TAB>params" lines (UTF-8, unscrambled).
    void open(const QStringList &lines)
    {
        // A fixed two-line header comes first, and every line ends with CRLF.
        QByteArray bytes = "^Test\r\n\xB0" "1.2\r\n";
        for (const QString &l : lines)
            bytes += l.toUtf8() + "\r\n";
        const QString path = dir.filePath(QStringLiteral("s.VLM"));
        writeFile(path, bytes);
        ASSERT_TRUE(window->OpenScript(path, 1));
        // Messages shown while opening are dropped, so tests see only those from their own steps.
        host.shown.clear();
    }

    // Gives the same "code<TAB>params" form that open takes, so results compare directly with the
    // input.
    QStringList scriptLines() const
    {
        QStringList out;
        const Script &s = interpreter->script;
        for (int i = 0; i < s.LineCount(); ++i)
            out << QString::number(s.line(i).Code) + u'\t' + s.line(i).Params;
        return out;
    }

    // Returns the first visible top-level widget with that object name, or null. It is also null
    // when that widget is not of type W.
    template <class W>
    W *topLevel(const char *name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible())
                return qobject_cast<W *>(w);
        return nullptr;
    }

    static void press(QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(w, button, mods, at);
    }
    static void moveTo(QWidget *w, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        // A move with the button held, as a drag sends it.
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    static void release(QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(w, button, Qt::NoModifier, at);
    }
    // The move through the midpoint gives the widget two move events before the release.
    static void drag(QWidget *w, QPoint from, QPoint to)
    {
        press(w, from);
        moveTo(w, (from + to) / 2);
        moveTo(w, to);
        release(w, to);
    }
};

} // namespace velmo::test
