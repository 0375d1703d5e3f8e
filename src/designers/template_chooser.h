// frmSelectStdDialog ("Standarddialog wählen"): the templates of the template file, a preview
// of the chosen one in the runtime's own display code, and inserting it.
#pragma once

#include "template_file.h"

#include <QDialog>
#include <memory>

class QListWidget;
class QMenu;
class QPushButton;

namespace velmo {

class Desktop;
class DisplayPreview;
class Host;

class TemplateChooser : public QDialog {
    Q_OBJECT
public:
    TemplateChooser(const TemplateFile &file, Host &host, Desktop *desktop, const QString &settingsFile,
                    QWidget *parent = nullptr);
    ~TemplateChooser() override;

    QListWidget *list() const { return m_list; }
    QPushButton *insertButton() const { return m_insert; }
    QMenu *contextMenu() const { return m_menu; }
    DisplayPreview *preview() const { return m_preview.get(); }
    QString chosen() const;
    // The chosen template's lines.
    QVector<ScriptLine> chosenLines() const;

    void choose(const QString &name);
    void insertChosen();
    void copyChosen();

signals:
    void insertRequested(const QVector<ScriptLine> &lines);
    void clipboardRequested(const QVector<ScriptLine> &lines);

protected:
    void done(int result) override;

private:
    TemplateFile m_file;
    Host &m_host;
    Desktop *m_desktop;
    QString m_settingsFile;
    QListWidget *m_list = nullptr;
    QPushButton *m_insert = nullptr;
    QMenu *m_menu = nullptr;
    std::unique_ptr<DisplayPreview> m_preview;
};

} // namespace velmo
