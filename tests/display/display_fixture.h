// A display test: an interpreter with every command and display windows attached, scripts
// built in memory, and the real widgets of the window found by their element IDs.
#pragma once

#include "display/colours.h"
#include "display/display.h"
#include "display/view_window.h"
#include "interpreter/interpreter.h"
#include "runtime/environment.h"
#include "script_builder.h"
#include "platform/host.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {

class DisplayTest : public ::testing::Test {
protected:
    ScriptedHost host;
    Interpreter ip{&host};
    ViewSystem *views = nullptr;

    void SetUp() override
    {
        views = ComposeInterpreter(ip, {.display = true});
    }

    void run(const QStringList &lines)
    {
        ip.script = makeScript(lines);
        ip.run();
    }
    // Appends to LOG as the script's handlers do ("22<TAB>LOG=text|A").
    static QString logLine(const QString &text) { return QStringLiteral("22\tLOG=") + text + QStringLiteral("|A"); }
    QString log() const { return ip.GetVariable(QStringLiteral("LOG")); }
    QString placeholder(const QString &text)
    {
        QString t = text;
        ip.ExpandPlaceholders(t);
        return t;
    }

    ViewWindow *view() { return views->currentIfOpen(); }
    template <class W>
    W *widget(const QString &id)
    {
        ViewWindow *v = view();
        return v ? v->findChild<W *>(id) : nullptr;
    }
    // The pointer moves over a widget without a button held.
    static void moveMouse(QWidget *w, QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

} // namespace velmo::test
