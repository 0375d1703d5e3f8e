// The display windows of one interpreter: the main window, those made by ID, the current one,
// and the link into the interpreter (placeholders, assignments, run start and end).
#pragma once

#include "pictures.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace velmo {

class Interpreter;
class ViewWindow;

class ViewSystem : public QObject {
    Q_OBJECT
public:
    explicit ViewSystem(Interpreter &ip);
    ~ViewSystem() override;

    Interpreter &interpreter() { return m_ip; }

    // The window commands address; the main window is created on first use.
    ViewWindow *CurrentView();
    // The current window if it exists, without creating the main one.
    ViewWindow *currentIfOpen() const;
    void setCurrent(ViewWindow *view);
    void makeMainCurrent();
    ViewWindow *mainView();
    // The window with this ID (exact); created when missing.
    ViewWindow *viewById(const QString &id);
    // Open windows in the order they were made.
    QList<ViewWindow *> views() const;

    // Removes a window by script or run end: no close event; destroyed once control returns.
    void destroyView(ViewWindow *view);
    void UnloadAllViews();
    // Called by a window the user closed, after it has gone.
    void forget(ViewWindow *view);

    // Set while the interpreter goes away: windows raise no more events.
    bool shuttingDown() const { return m_shuttingDown; }

    Picture tempPic;

private:
    ViewWindow *create(const QString &id);

    Interpreter &m_ip;
    QList<QPointer<ViewWindow>> m_views;
    QPointer<ViewWindow> m_main;
    QPointer<ViewWindow> m_current; // null: the main window
    // Closed windows waiting for their deferred deletion.
    QList<QPointer<ViewWindow>> m_dying;
    bool m_shuttingDown = false;
};

// Links display windows to the interpreter (idempotent); returns its view system.
ViewSystem &AttachDisplay(Interpreter &ip);

} // namespace velmo
