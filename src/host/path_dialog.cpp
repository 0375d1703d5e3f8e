// PathDlg: drive and folder lists, the path text box and the check on OK.
#include "path_dialog.h"

#include "folder_browser.h"
#include "input_dialog.h"
#include "script/paths.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmo {

namespace {

// Mounts that hold no user folders.
bool isSystemMount(const QStorageInfo &volume)
{
    // A mount is a system mount when its root equals one of the prefixes or lies below one.
    // "/run/user/1000" is skipped, while "/runner" is kept because the prefix must be followed by
    // '/'. squashfs mounts are skipped as well.
    const QString root = volume.rootPath();
    for (const char *prefix : {"/proc", "/sys", "/dev", "/run", "/snap"}) {
        const QString p = QString::fromLatin1(prefix);
        if (root == p || root.startsWith(p + u'/'))
            return true;
    }
    return volume.fileSystemType() == "squashfs";
}

// The nearest folder of path that exists; empty when not even the root does.
QString existingFolder(QString native)
{
    // Cuts one component at a time until a directory is found. Example: "/home/u/new/x" gives
    // "/home/u" when "new" is missing. A path with no '/' past the start falls to "/". When even
    // "/" is not a directory, the result is empty.
    native = QDir::cleanPath(native);
    while (!native.isEmpty()) {
        if (QFileInfo(native).isDir())
            return native;
        if (native == u"/")
            break;
        const qsizetype cut = native.lastIndexOf(u'/');
        native = cut <= 0 ? QStringLiteral("/") : native.left(cut);
    }
    return {};
}

// Each folder item keeps its full path under this role, because the item's text is only the
// indented name.
constexpr int kPathRole = Qt::UserRole;

} // namespace

// Mapped drive letters come first, labelled "X:  (root)" with the cleaned root and the letter.
// Then every valid, ready, non-system mount follows, with no letter, labelled by its root or "root
// (name)". A folder can therefore appear twice, once through a letter.
QList<DriveEntry> AvailableDrives(const DriveMap &map)
{
    QList<DriveEntry> drives;
    const auto letters = map.drives();
    for (auto it = letters.cbegin(); it != letters.cend(); ++it)
        drives.append({QStringLiteral("%1:  (%2)").arg(it.key(), it.value()), QDir::cleanPath(it.value()), it.key()});
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || isSystemMount(volume))
            continue;
        const QString name = volume.displayName();
        const QString root = volume.rootPath();
        drives.append({name.isEmpty() || name == root ? root : QStringLiteral("%1  (%2)").arg(root, name), root, QChar()});
    }
    return drives;
}

// Builds the form, fills the drives, shows the start folder and picks a drive, then wires the
// signals. m_driveEntries stays parallel to the combo's items, whose data is each root.
PathDialog::PathDialog(const PathRequest &request, Host &host, QWidget *parent)
    : QDialog(parent), m_request(request), m_host(host)
{
    setObjectName(QStringLiteral("PathDlg"));
    setWindowTitle(QStringLiteral("Bitte Verzeichnis wählen"));
    // The title bar has no close box. Esc still reaches reject().
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_prompt = new QLabel(request.prompt, this);
    m_prompt->setObjectName(QStringLiteral("Label1"));
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setWordWrap(true);
    m_prompt->setMaximumWidth(640);
    m_drives = new QComboBox(this);
    m_drives->setObjectName(QStringLiteral("Drive1"));
    m_folders = new QListWidget(this);
    m_folders->setObjectName(QStringLiteral("Dir1"));
    m_folders->setMinimumSize(320, 200);
    auto *label2 = new QLabel(QStringLiteral("Verzeichnis:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("Text1"));
    label2->setBuddy(m_path);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("B_OK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("B_Cancel"));
    m_network = new QToolButton(this);
    m_network->setObjectName(QStringLiteral("Image2"));
    m_network->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    m_network->setToolTip(QStringLiteral("Direktauswahl mit Netzwerk"));
    m_network->setAutoRaise(true);

    auto *driveRow = new QHBoxLayout;
    driveRow->addWidget(m_drives, 1);
    driveRow->addWidget(m_network);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addLayout(driveRow);
    layout->addWidget(m_folders, 1);
    layout->addWidget(label2);
    layout->addWidget(m_path);
    layout->addLayout(buttons);
    // The form takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_driveEntries = AvailableDrives(DriveMap(request.drives));
    for (const DriveEntry &d : m_driveEntries)
        m_drives->addItem(d.label, d.root);

    // Text1 shows the start folder as given, even one that does not exist yet.
    const QString start = request.startFolder.isEmpty() ? AddBackslash(QDir::currentPath()) : request.startFolder;
    // A start that does not translate falls back to the current folder. A relative one is made
    // absolute against the current folder.
    QString native = NativePath(start, DriveMap(request.drives));
    if (native.isEmpty())
        native = QDir::currentPath();
    else if (!QDir::isAbsolutePath(native))
        native = QDir::current().absoluteFilePath(native);
    // The list shows the nearest folder that exists, while Text1 keeps the start text unchanged.
    QString folder = existingFolder(native);
    if (folder.isEmpty())
        folder = QDir::currentPath();
    showFolder(folder);
    m_path->setText(start);

    // The default drive first; a folder outside it shows the drive it lies on.
    int driveIndex = -1;
    const QString drive = request.defaultDrive;
    // The default drive must look like "X:". The loop does not stop at a match, so the last entry
    // with that letter wins. It is used only when the folder lies under its root; otherwise the
    // drive with the longest matching root is chosen.
    if (drive.size() == 2 && drive[1] == u':') {
        for (int i = 0; i < m_driveEntries.size(); ++i)
            if (m_driveEntries[i].letter == drive[0].toUpper())
                driveIndex = i;
    }
    if (driveIndex >= 0 && (folder + u'/').startsWith(AddBackslash(m_driveEntries[driveIndex].root)))
        m_drives->setCurrentIndex(driveIndex);
    else
        selectDriveFor(folder);

    // Needed so that Enter in the folder list can be caught before it presses OK.
    m_folders->installEventFilter(this);
    connect(m_folders, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { stepTo(item->data(kPathRole).toString()); });
    // A root that is not a directory beeps and puts the combo back on the drive of the folder
    // shown.
    connect(m_drives, &QComboBox::activated, this, [this](int index) {
        const QString root = m_drives->itemData(index).toString();
        if (QFileInfo(root).isDir()) {
            stepTo(root);
        } else {
            QApplication::beep();
            selectDriveFor(m_folder);
        }
    });
    connect(m_ok, &QPushButton::clicked, this, &PathDialog::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &PathDialog::reject);
    connect(m_network, &QToolButton::clicked, this, &PathDialog::onNetwork);
}

// The list holds "/", then one line per path component indented two spaces per level with the open
// icon, then the subfolders one level deeper with the closed icon. Example, "/home/u": "/", "
// home", "    u", then "      docs". The deepest component becomes current.
void PathDialog::showFolder(const QString &nativeFolder)
{
    m_folder = nativeFolder;
    m_folders->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
    const QStringList parts = nativeFolder.split(u'/', Qt::SkipEmptyParts);
    QString path = QStringLiteral("/");
    auto *root = new QListWidgetItem(open, QStringLiteral("/"), m_folders);
    root->setData(kPathRole, path);
    QListWidgetItem *current = root;
    int depth = 0;
    for (const QString &part : parts) {
        // The first component is joined without a second slash, giving "/home" rather than
        // "//home".
        path = path.size() > 1 ? path + u'/' + part : path + part;
        ++depth;
        current = new QListWidgetItem(open, QString(depth * 2, u' ') + part, m_folders);
        current->setData(kPathRole, path);
    }
    for (const QString &name : ListSubfolders(AddBackslash(nativeFolder))) {
        auto *child = new QListWidgetItem(closed, QString((depth + 1) * 2, u' ') + name, m_folders);
        child->setData(kPathRole, path.size() > 1 ? path + u'/' + name : path + name);
    }
    m_folders->setCurrentItem(current);
}

// Without any match the combo keeps its current entry.
void PathDialog::selectDriveFor(const QString &nativeFolder)
{
    // The drive whose root is the longest leading part of the folder.
    int best = -1;
    qsizetype bestLength = -1;
    const QString folder = AddBackslash(nativeFolder);
    for (int i = 0; i < m_driveEntries.size(); ++i) {
        const QString root = AddBackslash(m_driveEntries[i].root);
        // The longest root that starts the folder wins. Example: with the roots "/" and "/home",
        // the folder "/home/u" picks "/home".
        if (folder.startsWith(root) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best >= 0)
        m_drives->setCurrentIndex(best);
}

// A missing folder falls back to its nearest existing parent, and nothing happens when there is
// none. Text1 is overwritten with the folder plus the request's subfolder and a trailing
// separator, so typed text is lost.
void PathDialog::stepTo(const QString &nativeFolder)
{
    const QString folder = existingFolder(nativeFolder);
    if (folder.isEmpty())
        return;
    showFolder(folder);
    m_path->setText(AddBackslash(AddBackslash(folder) + m_request.subfolder));
}

void PathDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    SelectAllText(m_path);
    m_path->setFocus();
}

// m_cancelled records that the dialog was cancelled; Esc comes here too.
void PathDialog::reject()
{
    m_cancelled = true;
    QDialog::reject();
}

// Enter on a folder steps into it and is swallowed, so it does not press the default OK button.
bool PathDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the folder list opens the folder instead of pressing OK.
    if (watched == m_folders && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_folders->currentItem()) {
            stepTo(m_folders->currentItem()->data(kPathRole).toString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The candidate always ends in a separator. The request's check runs under a busy pointer, scoped
// so the pointer is back before any message box. Without a check, any text is accepted.
void PathDialog::onOk()
{
    const QString candidate = AddBackslash(m_path->text());
    QString refusal;
    {
        PointerGuard busy(m_host, Pointer::Busy);
        refusal = m_request.check ? m_request.check(candidate) : QString();
    }
    if (refusal.isEmpty()) {
        m_outPath = candidate;
        accept();
        return;
    }
    // A refusal beeps, shows the check's text as a warning, and puts focus back into Text1 with
    // its text selected for retyping.
    QApplication::beep();
    m_host.messageBox(refusal, windowTitle(), Buttons::Ok, Icon::Warning);
    m_path->setFocus();
    SelectAllText(m_path);
}

// The browser runs without a file test and starts at the folder shown. A cancel, or a choice that
// no longer exists, changes nothing. Otherwise the drive is selected and the dialog steps into the
// folder.
void PathDialog::onNetwork()
{
    const QString chosen = BrowseForFolder(this, m_folder, QString(), m_prompt->text(), m_request.drives);
    if (chosen.isEmpty())
        return;
    const QString folder = existingFolder(chosen);
    if (folder.isEmpty())
        return;
    selectDriveFor(folder);
    stepTo(folder);
}

} // namespace velmo
