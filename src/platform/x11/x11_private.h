// Connection state shared by the parts of X11Desktop; only its own sources include it.
#pragma once

#include "x11_desktop.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb_ewmh.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QVector>

namespace velmo {

struct X11Desktop::Private {
    Display *dpy = nullptr;
    xcb_connection_t *conn = nullptr;
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    int screen = 0;
    Window root = 0;
    TitleMatcher matcher;
    int xiOpcode = -1;
    // Keycodes pressed (raw device events) and not yet asked about.
    QSet<int> latched;
    // Parent of the timers and notifiers that work on the connection.
    QObject timers;
    // Started programs whose first window is still to get its show state.
    struct PendingShow {
        long long pid = 0;
        int showState = 0;
        int tries = 0;
    };
    QList<PendingShow> pendingShows;

    Window supportingWm() const;
    // Reads the events queued on the connection and latches key presses.
    void drainEvents();
    int vkOfKeycode(int keycode) const;
    Window topLevelOf(Window w) const;
    QRect frameExtents(Window w) const; // left, top, right, bottom in x, y, width, height
    void sendWmState(Window w, bool add, xcb_atom_t first, xcb_atom_t second);
};

} // namespace velmo
