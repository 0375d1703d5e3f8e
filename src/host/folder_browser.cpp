// BrowseForFolder: a directory dialog with a prompt, a status line and the file test.
#include "folder_browser.h"

#include "script/paths.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace velmo {

namespace {

// The folder browser: a directory dialog that also insists on the file test.
class FolderBrowser : public QFileDialog {
public:
    // The file test is kept for the whole life of the dialog; an empty one lets any folder pass.
    FolderBrowser(QWidget *owner, const QString &fileTest) : QFileDialog(owner), m_fileTest(fileTest) {}

    // Lists what matches the pattern inside the folder and passes when any match is a regular
    // file. With "*.vlm", a folder that only holds a subfolder named "x.vlm" fails.
    bool folderPasses(const QString &folder) const
    {
        if (m_fileTest.isEmpty())
            return true;
        for (const QFileInfo &entry : ListEntries(AddBackslash(folder) + m_fileTest))
            if (entry.isFile())
                return true;
        return false;
    }

    // A folder that fails gets a beep and the dialog stays open. Only a passing folder reaches the
    // normal accept.
    void accept() override
    {
        const QString folder = selectedFiles().value(0);
        if (!folderPasses(folder)) {
            QApplication::beep();
            return;
        }
        QFileDialog::accept();
    }

private:
    QString m_fileTest;
};

} // namespace

QString BrowseForFolder(QWidget *owner, const QString &startFolder, const QString &fileTest, const QString &prompt,
                        const DriveLetters &drives)
{
    FolderBrowser browser(owner, fileTest);
    browser.setObjectName(QStringLiteral("BrowseForFolder"));
    // Qt's own widget dialog is used because the prompt and status rows are added to its grid
    // layout, and accept() is overridden.
    browser.setOption(QFileDialog::DontUseNativeDialog);
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly);
    browser.setWindowTitle(QStringLiteral("Ordner suchen"));
    browser.setLabelText(QFileDialog::LookIn, QStringLiteral("Suchen in:"));
    browser.setLabelText(QFileDialog::FileName, QStringLiteral("&Ordner:"));
    browser.setLabelText(QFileDialog::FileType, QStringLiteral("Dateityp:"));
    browser.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    browser.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
    // The start folder is translated through the drive map and used only when it exists as a
    // directory.
    const QString start = startFolder.isEmpty() ? QString() : NativePath(startFolder, DriveMap(drives));
    if (!start.isEmpty() && QFileInfo(start).isDir())
        browser.setDirectory(start);

    // The prompt and a status line with the selected folder under the lists.
    auto *promptLabel = new QLabel(prompt, &browser);
    promptLabel->setTextFormat(Qt::PlainText);
    promptLabel->setWordWrap(true);
    auto *statusLine = new QLabel(&browser);
    statusLine->setObjectName(QStringLiteral("StatusLine"));
    statusLine->setTextFormat(Qt::PlainText);
    // The prompt and the status line become two rows below all existing rows, each spanning every
    // column.
    if (auto *grid = qobject_cast<QGridLayout *>(browser.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(promptLabel, row, 0, 1, grid->columnCount());
        grid->addWidget(statusLine, row + 1, 0, 1, grid->columnCount());
    }
    auto *okButton = browser.findChild<QDialogButtonBox *>()
                         ? browser.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)
                         : nullptr;
    // The status line shows each folder the user moves to. The button check runs in a zero-delay
    // timer, after the dialog has updated the button itself. It can only disable the button, never
    // enable one the dialog disabled.
    const auto follow = [&browser, statusLine, okButton](const QString &folder) {
        statusLine->setText(folder);
        // After the dialog's own update of the button, which knows nothing of the file test.
        if (okButton)
            QTimer::singleShot(0, okButton, [&browser, okButton, folder] {
                okButton->setEnabled(okButton->isEnabled() && browser.folderPasses(folder));
            });
    };
    QObject::connect(&browser, &QFileDialog::currentChanged, &browser, follow);
    QObject::connect(&browser, &QFileDialog::directoryEntered, &browser, follow);
    // Run once for the start folder, so the status line and the button agree before the first
    // move.
    follow(browser.directory().absolutePath());

    if (browser.exec() != QDialog::Accepted)
        return {};
    QString chosen = browser.selectedFiles().value(0);
    // Anything from the first NUL character on is dropped. A cancel has already returned an empty
    // string.
    const qsizetype nul = chosen.indexOf(QChar(0));
    if (nul >= 0)
        chosen.truncate(nul);
    return chosen;
}

} // namespace velmo
