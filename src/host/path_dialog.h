// PathDlg, the folder dialog of its own: prompt, drive list, folder list and the path being
// chosen, with a button that opens the system's folder browser.
#pragma once

#include "platform/host.h"
#include "script/paths.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace velmo {

// The drives the dialog offers: mapped drive letters, then mount points.
struct DriveEntry {
    QString label;  // what the list shows
    QString root;   // native folder
    QChar letter;   // null for mount points
};
QList<DriveEntry> AvailableDrives(const DriveMap &drives);

class PathDialog : public QDialog {
    Q_OBJECT
public:
    // host shows the refusal and the pointer; it must outlive the dialog.
    PathDialog(const PathRequest &request, Host &host, QWidget *parent = nullptr);

    QLabel *promptLabel() const { return m_prompt; }     // Label1
    QComboBox *driveList() const { return m_drives; }    // Drive1
    QListWidget *folderList() const { return m_folders; } // Dir1
    QLineEdit *pathEdit() const { return m_path; }       // Text1
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *networkButton() const { return m_network; } // Image2

    // Dir1's folder (native, without a trailing separator except for "/").
    QString folderPath() const { return m_folder; }
    // Moves Dir1 to a folder; Text1 follows with the subfolder name appended.
    void stepTo(const QString &nativeFolder);

    // outPath: the accepted text with a trailing separator; outButton: cancelled.
    QString outPath() const { return m_outPath; }
    bool cancelled() const { return m_cancelled; }

    // Abbrechen and Esc.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFolder(const QString &nativeFolder);
    void selectDriveFor(const QString &nativeFolder);
    void onOk();
    void onNetwork();

    PathRequest m_request;
    Host &m_host;
    QList<DriveEntry> m_driveEntries;
    QString m_folder;
    QString m_outPath;
    bool m_cancelled = false;

    QLabel *m_prompt;
    QComboBox *m_drives;
    QListWidget *m_folders;
    QLineEdit *m_path;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QToolButton *m_network;
};

} // namespace velmo
