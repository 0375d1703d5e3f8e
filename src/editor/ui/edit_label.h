// F_EditLabel: a label's name, with names to take over from the script and its events.
#pragma once

#include "command_dialog.h"

#include <QStringList>

class QListWidget;
class QListWidgetItem;

namespace velmo {

// Labels the script jumps to or calls that no label line defines yet.
QStringList CalledLabelsWithoutLine(const Script &script);
// Event labels that the script's display elements, menus, lists and other event sources can
// raise, without those already defined.
QStringList ContextEventLabels(const Script &script);

class EditLabelDialog : public CommandDialog {
    Q_OBJECT
public:
    EditLabelDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper, Interpreter *interpreter,
                    QWidget *parent = nullptr);

protected:
    bool store() override;
    QWidget *mainBox() const override;

private:
    QListWidget *list(const char *name, const QStringList &entries);

    QLineEdit *m_name = nullptr;
};

} // namespace velmo
