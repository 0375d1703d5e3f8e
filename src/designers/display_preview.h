// Display windows shown by VelmoRun's own display code on a private interpreter, so a preview
// or a menu test never touches the editor's script, variables or windows.
#pragma once

#include "script/script.h"

#include <QPointer>
#include <QString>
#include <QVector>
#include <memory>

namespace velmo {

class Desktop;
class Host;
class Interpreter;
class ViewWindow;

class DisplayPreview {
public:
    // scriptFile: pictures named relative to the script are found as when it runs.
    DisplayPreview(Host &host, Desktop *desktop, const QString &scriptFile, const QString &programDir);
    ~DisplayPreview();
    DisplayPreview(const DisplayPreview &) = delete;
    DisplayPreview &operator=(const DisplayPreview &) = delete;

    Interpreter &interpreter() { return *m_ip; }
    // Runs the window, element and list lines as the runtime would and shows the window.
    // Options that would block, print, close or pick another window are left out; centred
    // puts the window in the middle of the screen; without activate the keyboard stays where
    // it is (a list of templates stepped through with the arrows).
    ViewWindow *show(const QVector<ScriptLine> &lines, bool centred, bool activate = true);
    // An empty display window of the given size for menus (client size in millimetres).
    ViewWindow *emptyWindow(const QString &title);
    void runLine(const ScriptLine &line);
    ViewWindow *window() const { return m_window; }
    void close();

private:
    std::unique_ptr<Interpreter> m_ip;
    QPointer<ViewWindow> m_window;
};

// The window line's options without those that block (Q), print (D), remove (U), choose another
// window (G) or maximise/minimise (M, J), and with one C at the end that shows it.
QString PreviewWindowParams(const QString &params);

} // namespace velmo
