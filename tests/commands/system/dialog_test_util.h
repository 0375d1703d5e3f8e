// Helpers for the dialog tests: scripts built from "code<TAB>params" lines, an interpreter with
// every executor, and a way to act on a modal dialog once it is shown.
#pragma once

#include "interpreter/interpreter.h"
#include "runtime/environment.h"
#include "script_builder.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace velmo::test {

// Runs lines on a fresh interpreter over host; the last line of every test script sets
// WEITER, so an empty WEITER shows that the run ended before it.
struct ScriptRun {
    explicit ScriptRun(Host &host) : ip(&host) { ComposeInterpreter(ip, {}); }
    void run(const QStringList &lines)
    {
        QStringList all = lines;
        all << QStringLiteral("22\tWEITER=1");
        ip.script = makeScript(all);
        ip.run();
    }
    bool ranToEnd() const { return ip.GetVariable(QStringLiteral("WEITER")) == QLatin1String("1"); }
    QString var(const char *name) const { return ip.GetVariable(QString::fromUtf8(name)); }
    Interpreter ip;
};

// Calls action with the active modal widget once one whose object name is name (or any, for
// an empty name) is visible. Gives up after five seconds, failing the test and closing it.
inline void onModal(const QString &name, std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, name, action] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible() && (name.isEmpty() || w->objectName() == name)) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            QPointer<QWidget> shown(w);
            // Accelerators only reach the active window.
            w->activateWindow();
            [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(w, 1000);
            if (!shown)
                return;
            action(w);
            // A dialog that ignored the action would block the test for good.
            QTimer::singleShot(5000, [shown] {
                if (shown && shown->isVisible() && QApplication::activeModalWidget() == shown) {
                    ADD_FAILURE() << "dialog still open: " << shown->objectName().toStdString();
                    if (auto *d = qobject_cast<QDialog *>(shown.data()))
                        d->done(QDialog::Rejected);
                    else
                        shown->close();
                }
            });
            return;
        }
        if (clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            ADD_FAILURE() << "no modal dialog " << name.toStdString();
            if (auto *d = qobject_cast<QDialog *>(w))
                d->done(QDialog::Rejected);
        }
    });
    timer->start();
}

// The widget that has the keyboard inside a dialog.
inline QWidget *keyTarget(QWidget *dialog)
{
    QWidget *f = dialog->focusWidget();
    return f ? f : dialog;
}

} // namespace velmo::test
