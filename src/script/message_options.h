// The options field of "Meldung": icon and title letters, button set, whether Cancel stops.
#pragma once

#include "platform/host.h"

#include <QString>

namespace velmo {

struct MessageOptions {
    Buttons buttons = Buttons::OkCancel;
    Icon icon = Icon::None;
    QString title;
    bool cancelStops = true;
};

// F "Frage", A "Achtung!", I "Info", S "Stopp!", digits 0..5 the button set, N just OK,
// "-" no stop on Cancel, T + the rest of the field the title.
MessageOptions ParseMessageOptions(const QString &options);

} // namespace velmo
