// The host for programs with a display: Qt message boxes and the interpreter's own dialogs.
#pragma once

#include "platform/host.h"

namespace velmo {

class WidgetHost : public Host {
public:
    int messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                   int defaultButton = 0) override;
    bool promptText(const QString &initial, const QString &prompt, const QString &caption, bool password,
                    QString &answer) override;
    bool hasDisplay() const override { return true; }
};

} // namespace velmo
