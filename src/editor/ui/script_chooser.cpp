// F_SelScript: list, folders, drives, rename in place, delete, search and the info line.
#include "script_chooser.h"

#include "editor/core/beeper.h"
#include "editor/core/collation.h"
#include "editor/core/data_folders.h"
#include "editor/core/paths.h"
#include "editor/core/settings.h"
#include "host/input_dialog.h"
#include "host/path_dialog.h"
#include "interpreter/expression.h"
#include "platform/file_ops.h"
#include "platform/host.h"
#include "platform/system_error.h"
#include "platform/units.h"
#include "platform/user_locale.h"
#include "script/encoding.h"
#include "script/paths.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <cerrno>
#include <cmath>

namespace velmo {

namespace {

constexpr qint64 kDescriptionBytes = 4096;
// kNameRole and kPathRole share one value, as do kSizeRole and kLoadedRole; this is sound only
// because the first pair is set on rows of LV1 and the second on items of Dir1, so a role must
// never be read from the other tree.
constexpr int kNameRole = Qt::UserRole;       // the file name the row stands for
constexpr int kSizeRole = Qt::UserRole + 1;
constexpr int kTimeRole = Qt::UserRole + 2;
constexpr int kPathRole = Qt::UserRole;          // Dir1: the folder an entry stands for
constexpr int kLoadedRole = Qt::UserRole + 1;    // Dir1: its subfolders are listed

// Rows sort by the editor's name order, whichever column.
class ScriptItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares the texts of the column the view sorts by with the editor's collation; equal texts
    // fall back to the file name in column 0, so two rows with the same description still get a
    // fixed order. Qt handles the descending direction itself.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const int c = CollateCompare(text(column), other.text(column));
        return c != 0 ? c < 0 : CollateCompare(text(0), other.text(0)) < 0;
    }
};

// Formats the absolute value and inserts the user's group sign every three digits, counting from
// the right. Example with "." as group sign: 1234567 gives "1234567", insertion at 4 gives
// "1234.567", at 1 gives "1.234.567", then i = -2 ends the loop. A minus sign goes in front at the
// end.
QString grouped(qint64 n)
{
    QString digits = QString::number(std::llabs(n));
    const QChar group = UserNumberFormat().group;
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, group);
    return n < 0 ? u'-' + digits : digits;
}

// Converts pixels to the twips that the stored window place uses, rounded to the nearest whole
// twip; pixels() is the inverse, so a round trip can shift by rounding.
int twips(int pixels)
{
    const double tpp = kTwipsPerPixel96;
    return int(std::lround(pixels * tpp));
}

int pixels(int twipsValue)
{
    const double tpp = kTwipsPerPixel96;
    return int(std::lround(twipsValue / tpp));
}

// Avoids a double slash when the folder is a root: "/" and "a.vlm" give "/a.vlm", "/home/x" and
// "a.vlm" give "/home/x/a.vlm".
QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

// Returns false only when the file cannot be opened or its read fails; an empty file still counts
// and yields an empty description. The description is the first line without its first character,
// trimmed.
bool ReadScriptDescription(const QString &nativePath, QString &description)
{
    QFile f(nativePath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A huge or binary file without line breaks is never read whole.
    QByteArray head = f.read(kDescriptionBytes);
    if (head.isNull() && f.error() != QFileDevice::NoError)
        return false;
    // A UTF-8 byte order mark would otherwise become part of the line and shift the character that
    // mid(1) drops.
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    qsizetype end = 0;
    while (end < head.size() && head[end] != '\r' && head[end] != '\n')
        ++end;
    head.truncate(end);
    bool multibyte = false;
    // UTF-8 is chosen only for bytes that are valid UTF-8 and contain at least one multibyte
    // sequence; anything else, including invalid bytes, is decoded with FromAnsi.
    const QString line = IsValidUtf8(head, &multibyte) && multibyte ? QString::fromUtf8(head) : FromAnsi(head);
    description = line.mid(1).trimmed();
    return true;
}

// Prefers a "Skripts" folder beside the program; otherwise it uses "Skripts" in the user data
// folder and falls back to the cleaned program folder when that folder cannot be created.
QString ScriptHomeFolder(const QString &programDir)
{
    const QString beside = QDir(programDir).filePath(QStringLiteral("Skripts"));
    if (QFileInfo(beside).isDir())
        return beside;
    const QString own = UserDataFolder() + QStringLiteral("/Skripts");
    // Examples are copied only when this call created the folder, so a home the user has emptied
    // is never refilled. Copy failures are ignored.
    if (!QFileInfo(own).isDir() && QDir().mkpath(own)) {
        // A new home starts with the installed examples, as copies the user may change.
        for (const QString &data : InstalledDataFolders(programDir)) {
            const QDir examples(data + QStringLiteral("/Skripts"));
            if (!examples.exists())
                continue;
            for (const QString &name : examples.entryList({QStringLiteral("*.vlm")}, QDir::Files))
                QFile::copy(examples.filePath(name), own + u'/' + name);
            // Only the first data folder that has a "Skripts" subfolder supplies examples.
            break;
        }
    }
    return QFileInfo(own).isDir() ? own : QDir::cleanPath(programDir);
}

ScriptChooser::ScriptChooser(const QString &caption, const QString &fileName, const QString &programDir, Host &host,
                             Beeper &beeper, const QString &settingsFile, QWidget *parent)
    : QDialog(parent), m_host(host), m_beeper(beeper), m_programDir(programDir), m_settingsFile(settingsFile),
      m_remembered(fileName), m_fileName(fileName)
{
    setObjectName(QStringLiteral("F_SelScript"));
    setWindowTitle(caption);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("LV1"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Dateiname"), QStringLiteral("Beschreibung")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    // Renaming starts only with the platform's edit key, because a double click opens the script
    // (see itemDoubleClicked below).
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->header()->resizeSection(0, 200);
    m_list->setMinimumSize(480, 260);
    m_list->installEventFilter(this);

    m_drives = new QComboBox(this);
    m_drives->setObjectName(QStringLiteral("Drive1"));
    // Each entry keeps its root path as item data; selectDriveFor and chooseDrive read it back
    // from there.
    for (const DriveEntry &d : AvailableDrives(DriveMap::standard()))
        m_drives->addItem(d.label, d.root);
    m_dirs = new QTreeWidget(this);
    m_dirs->setObjectName(QStringLiteral("Dir1"));
    m_dirs->setHeaderHidden(true);
    m_dirs->setColumnCount(1);
    m_dirs->setUniformRowHeights(true);
    m_dirs->setExpandsOnDoubleClick(true);
    m_dirs->installEventFilter(this);
    m_dirs->setMinimumWidth(180);
    m_dirs->setMaximumWidth(260);
    m_drives->setMaximumWidth(170);
    m_folderLabel = new QLabel(this);
    m_folderLabel->setObjectName(QStringLiteral("L_Ordner"));
    m_folderLabel->setTextFormat(Qt::PlainText);
    m_folderLabel->setWordWrap(true);
    m_folderLabel->setMaximumWidth(260);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("L_Info"));
    m_info->setTextFormat(Qt::PlainText);

    // Builds a navigation button that shows a standard icon when it has no text; the tooltip
    // doubles as the accessible name.
    auto tool = [this](const char *name, QStyle::StandardPixmap icon, const QString &text, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        if (text.isEmpty())
            b->setIcon(style()->standardIcon(icon));
        else
            b->setText(text);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        return b;
    };
    m_home = tool("cmdHome", QStyle::SP_DirHomeIcon, QString(), QStringLiteral("Zurück ins Programmverzeichnis"));
    m_up = tool("cmdUp", QStyle::SP_FileDialogToParent, QString(), QStringLiteral("Eine Ebene höher"));
    m_net = tool("cmdNetPath", QStyle::SP_DirIcon, QStringLiteral("..."),
                 QStringLiteral("Verzeichnis auswählen (auch im Netzwerk)"));

    m_ok = new QPushButton(QStringLiteral("&Öffnen"), this);
    m_ok->setObjectName(QStringLiteral("B_OK"));
    m_ok->setDefault(true);
    m_delete = new QPushButton(QStringLiteral("L&öschen..."), this);
    m_delete->setObjectName(QStringLiteral("B_Delete"));
    m_delete->setToolTip(QStringLiteral("Gewählte Datei löschen"));
    m_delete->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("B_Abbruch"));
    m_cancel->setAutoDefault(false);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("MT_Popup"));
    m_searchAction = m_popup->addAction(QStringLiteral("&Suchen..."));
    m_searchAction->setObjectName(QStringLiteral("mnuSearch0"));
    m_searchAction->setShortcut(QKeySequence(Qt::Key_F3));
    m_againAction = m_popup->addAction(QStringLiteral("&Weitersuchen"));
    m_againAction->setObjectName(QStringLiteral("mnuSearch1"));
    m_againAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    // Key preview: the shortcuts work wherever the focus is.
    addAction(m_searchAction);
    addAction(m_againAction);
    m_searchAction->setShortcutContext(Qt::WindowShortcut);
    m_againAction->setShortcutContext(Qt::WindowShortcut);

    auto *grid = new QGridLayout(this);
    auto *nav = new QHBoxLayout;
    nav->addWidget(m_drives, 1);
    nav->addWidget(m_home);
    nav->addWidget(m_up);
    nav->addWidget(m_net);
    grid->addLayout(nav, 0, 0);
    grid->addWidget(m_folderLabel, 1, 0);
    grid->addWidget(m_dirs, 2, 0);
    // The list spans rows 0 to 2 of column 1, beside the drive row, the folder label and the
    // folder tree.
    grid->addWidget(m_list, 0, 1, 3, 1);
    grid->addWidget(m_info, 3, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    setSizeGripEnabled(true);
    resize(760, 440);

    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { rowChosen(item); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) {
        rowChosen(item);
        open();
    });
    connect(m_list, &QTreeWidget::itemChanged, this, &ScriptChooser::itemEdited);
    // "Weitersuchen" is greyed in the menu while no term exists and is re-enabled afterwards so
    // its Shift+F3 shortcut keeps working; search(true) ignores an empty term anyway.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        m_againAction->setEnabled(!m_term.isEmpty());
        m_popup->exec(m_list->viewport()->mapToGlobal(p));
        m_againAction->setEnabled(true);
    });
    connect(m_searchAction, &QAction::triggered, this, [this] { search(false); });
    connect(m_againAction, &QAction::triggered, this, [this] { search(true); });
    // A click shows the folder's scripts; the keys only move until Enter (see eventFilter), so
    // walking through the tree never lists every folder on the way.
    connect(m_dirs, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        setFolder(item->data(0, kPathRole).toString());
    });
    connect(m_dirs, &QTreeWidget::itemExpanded, this, &ScriptChooser::loadSubfolders);
    // activated fires only on a choice by the user, so selectDriveFor's setCurrentIndex never
    // starts chooseDrive.
    connect(m_drives, &QComboBox::activated, this, &ScriptChooser::chooseDrive);
    connect(m_home, &QToolButton::clicked, this, &ScriptChooser::goHome);
    connect(m_up, &QToolButton::clicked, this, &ScriptChooser::goUp);
    connect(m_net, &QToolButton::clicked, this, &ScriptChooser::browse);
    connect(m_ok, &QPushButton::clicked, this, &ScriptChooser::open);
    connect(m_delete, &QPushButton::clicked, this, &ScriptChooser::deleteSelected);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The current script's folder, else the scripts' home; errors only leave the list empty.
    QString start;
    if (!fileName.isEmpty()) {
        const QFileInfo info(NativePath(fileName));
        // A bare file name without a separator leaves start empty, so the dialog begins in the
        // scripts' home rather than the current directory.
        if ((fileName.contains(u'/') || fileName.contains(u'\\')) && info.absoluteDir().exists())
            start = info.absolutePath();
    }
    // Fallback order: the script's folder, then the scripts' home, then the process's current
    // directory.
    if (start.isEmpty() || !setFolder(start)) {
        if (!setFolder(ScriptHomeFolder(programDir)))
            setFolder(QDir::currentPath());
    }
}

ScriptChooser::~ScriptChooser()
{
    // The place is saved only if showEvent placed the dialog, so a dialog that was never shown
    // writes nothing.
    if (m_placed) {
        const QRect g = geometry();
        WriteWindowPlace(QStringLiteral("SelScr"), {twips(g.x()), twips(g.y()), twips(g.width()), twips(g.height())},
                         isMinimized(), !isMaximized() && !isMinimized(), true, m_settingsFile);
    }
}

void ScriptChooser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    // Centring first makes the centred geometry the default that ReadWindowPlace returns when no
    // place is stored; the result is held to at least 400 by 260 pixels.
    CenterForm(this);
    const QRect g = geometry();
    const WindowPlace p = ReadWindowPlace(QStringLiteral("SelScr"),
                                          {twips(g.x()), twips(g.y()), twips(g.width()), twips(g.height())},
                                          m_settingsFile);
    setGeometry(pixels(p.x), pixels(p.y), std::max(pixels(p.width), 400), std::max(pixels(p.height), 260));
    m_placed = true;
    m_list->setFocus(Qt::OtherFocusReason);
}

bool ScriptChooser::setFolder(const QString &nativeFolder)
{
    // Relative paths resolve against the current directory. The folder is refused when empty,
    // missing or unreadable, and m_folder then stays unchanged.
    const QString folder = QDir::cleanPath(QFileInfo(nativeFolder).absoluteFilePath());
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable())
        return false;
    m_folder = folder;
    m_folderLabel->setText(folder);
    // The drive must be chosen first, because showDirectories builds the tree from the chosen
    // drive's root.
    selectDriveFor(folder);
    showDirectories();
    fill();
    return true;
}

void ScriptChooser::selectDriveFor(const QString &folder)
{
    // The longest root that holds the folder.
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < m_drives->count(); ++i) {
        const QString root = QDir::cleanPath(m_drives->itemData(i).toString());
        const bool holds = root == u"/" || folder == root || folder.startsWith(root + u'/');
        if (holds && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    m_drives->setCurrentIndex(best);
    m_driveIndex = best;
}

void ScriptChooser::showDirectories()
{
    QString root = QStringLiteral("/");
    if (m_driveIndex >= 0)
        root = QDir::cleanPath(m_drives->itemData(m_driveIndex).toString());
    // A drive root that does not hold the folder is replaced by "/", so the walk below always
    // starts above m_folder.
    if (!(root == u"/" || m_folder == root || m_folder.startsWith(root + u'/')))
        root = QStringLiteral("/");
    QTreeWidgetItem *item = m_dirs->topLevelItem(0);
    // The tree is rebuilt only when its root changes; otherwise items already loaded and expanded
    // are kept.
    if (!item || item->data(0, kPathRole).toString() != root) {
        m_dirs->clear();
        item = new QTreeWidgetItem(m_dirs, QStringList{root});
        item->setData(0, kPathRole, root);
        item->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // Example: root "/media/usb" and folder "/media/usb/a/b" give rest "/a/b", so the walk loads
    // and expands the root, then "a", and ends on "b". With root "/" the rest is the whole path
    // without its first slash.
    const QString rest = m_folder.mid(root.size());
    for (const QString &name : rest.split(u'/', Qt::SkipEmptyParts)) {
        loadSubfolders(item);
        item->setExpanded(true);
        item = subfolderItem(item, name);
    }
    loadSubfolders(item);
    item->setExpanded(true);
    m_dirs->setCurrentItem(item);
    m_dirs->scrollToItem(item);
}

QTreeWidgetItem *ScriptChooser::subfolderItem(QTreeWidgetItem *parent, const QString &name)
{
    // Matches the exact child text. A child created here lacks kLoadedRole, so expanding it later
    // still lists its subfolders.
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name)
            return parent->child(i);
    // A hidden folder is listed only when it is on the way to the current one.
    auto *item = new QTreeWidgetItem(parent, QStringList{name});
    item->setData(0, kPathRole, joinPath(parent->data(0, kPathRole).toString(), name));
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

void ScriptChooser::loadSubfolders(QTreeWidgetItem *item)
{
    // Each item reads its folder only once; an unreadable folder gives an empty list and stays
    // marked as loaded.
    if (!item || item->data(0, kLoadedRole).toBool())
        return;
    item->setData(0, kLoadedRole, true);
    const QString path = item->data(0, kPathRole).toString();
    // Without QDir::Hidden, hidden folders are left out here; only subfolderItem adds them.
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    CollateSort(names);
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    QSet<QString> known;
    for (int i = 0; i < item->childCount(); ++i)
        known.insert(item->child(i)->text(0));
    QList<QTreeWidgetItem *> children;
    for (const QString &name : std::as_const(names)) {
        // Skips names already inserted by subfolderItem, so a folder on the current path never
        // appears twice.
        if (known.contains(name))
            continue;
        auto *child = new QTreeWidgetItem(QStringList{name});
        child->setData(0, kPathRole, joinPath(path, name));
        child->setIcon(0, folderIcon);
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        children.append(child);
    }
    item->addChildren(children);
    // Once the children are known, a folder without any loses its expand arrow.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void ScriptChooser::fill()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // m_filling makes itemEdited and rowChosen ignore the signals that clear() and the row
    // insertion emit. Sorting stays off while rows are added and is switched back on afterwards,
    // which sorts them once.
    m_filling = true;
    m_list->setSortingEnabled(false);
    m_list->clear();
    m_info->clear();
    QDir dir(m_folder);
    dir.setNameFilters({QStringLiteral("*.vlm")});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QList<QTreeWidgetItem *> rows;
    for (const QFileInfo &info : dir.entryInfoList()) {
        QString description;
        // A file that cannot be read is left out of the list instead of showing an empty
        // description.
        if (!ReadScriptDescription(info.absoluteFilePath(), description))
            continue;
        auto *item = new ScriptItem(QStringList{info.fileName(), description});
        item->setData(0, kNameRole, info.fileName());
        item->setData(0, kSizeRole, info.size());
        item->setData(0, kTimeRole, info.lastModified());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        rows.append(item);
    }
    m_list->addTopLevelItems(rows);
    m_list->setSortingEnabled(true);
    m_filling = false;

    if (m_list->topLevelItemCount() > 0) {
        // Reselects the remembered script by file name, ignoring case: only in its own folder, or
        // in any folder when the remembered name has no "/". The first match wins.
        const QString name = QFileInfo(RelativePath(m_remembered, m_programDir)).fileName();
        const QString rememberedFolder = QFileInfo(NativePath(m_remembered)).absolutePath();
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = m_list->topLevelItem(i);
            if (!name.isEmpty() && item->text(0).compare(name, Qt::CaseInsensitive) == 0
                && (rememberedFolder == m_folder || !m_remembered.contains(u'/'))) {
                m_list->setCurrentItem(item);
                m_list->scrollToItem(item);
                rowChosen(item);
                break;
            }
        }
    }
    updateButtons();
    QGuiApplication::restoreOverrideCursor();
}

void ScriptChooser::updateButtons()
{
    const bool rows = m_list->topLevelItemCount() > 0;
    // Opening needs a current row; deleting only needs rows, since deleteSelected itself returns
    // when none is current.
    m_ok->setEnabled(rows && m_list->currentItem());
    m_delete->setEnabled(rows);
}

void ScriptChooser::rowChosen(QTreeWidgetItem *item)
{
    updateButtons();
    // During fill, Qt may make rows current as they arrive; the guard keeps m_remembered from
    // following them.
    if (!item || m_filling) {
        if (!item)
            m_info->clear();
        return;
    }
    m_remembered = joinPath(m_folder, item->data(0, kNameRole).toString());
    const QDateTime time = item->data(0, kTimeRole).toDateTime();
    // The position is 1-based in the sorted order. Example: the third of ten rows ends with "(3
    // von 10)", after the date and the size with grouped digits.
    const int row = m_list->indexOfTopLevelItem(item) + 1;
    m_info->setText(QStringLiteral("Datei vom ") + time.toString(QStringLiteral("dd.MM.yyyy, H:mm"))
                    + QStringLiteral(" Uhr, Länge ") + grouped(item->data(0, kSizeRole).toLongLong())
                    + QStringLiteral(" Bytes (") + QString::number(row) + QStringLiteral(" von ")
                    + QString::number(m_list->topLevelItemCount()) + u')');
}

QString ScriptChooser::infoText() const
{
    return m_info->text();
}

void ScriptChooser::open()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // The path is built from the stored name, not the visible text, which an unfinished edit may
    // have changed.
    m_chosen = joinPath(m_folder, item->data(0, kNameRole).toString());
    m_confirmed = true;
    accept();
}

void ScriptChooser::goHome()
{
    if (!setFolder(ScriptHomeFolder(m_programDir)))
        setFolder(m_programDir);
}

void ScriptChooser::goUp()
{
    setFolder(QFileInfo(m_folder).absolutePath());
}

void ScriptChooser::browse()
{
    // An empty result means the user cancelled, and the folder stays unchanged.
    const QString chosen = m_host.browseForFolder(m_folder, QStringLiteral("*.VLM"), QStringLiteral("Verzeichnis auswählen"), {});
    if (!chosen.isEmpty())
        setFolder(NativePath(chosen));
}

void ScriptChooser::chooseDrive(int index)
{
    // The current drive chosen again changes nothing.
    if (index == m_driveIndex)
        return;
    const QString root = m_drives->itemData(index).toString();
    if (setFolder(root))
        return;
    m_beeper.beep();
    QString drive = m_drives->itemText(index);
    // A label whose second character is a colon is cut to its first two characters, for example
    // "C: System" to "C:"; other labels are shown whole. The combobox then returns to the previous
    // drive.
    const qsizetype colon = drive.indexOf(u':');
    if (colon == 1)
        drive = drive.left(2);
    m_host.messageBox(QStringLiteral("Laufwerk ") + drive + QStringLiteral(" nicht bereit"), QStringLiteral("Fehler"),
                      Buttons::Ok, Icon::Error);
    m_drives->setCurrentIndex(m_driveIndex);
}

void ScriptChooser::itemEdited(QTreeWidgetItem *item, int column)
{
    if (m_filling || column != 0)
        return;
    const QString old = item->data(0, kNameRole).toString();
    if (item->text(0) == old)
        return;
    const QString wanted = item->text(0);
    // The edit is cancelled either way; the refill shows the outcome. The view is still inside
    // its commit here, so the rows are rebuilt only afterwards.
    m_filling = true;
    item->setText(0, old);
    m_filling = false;
    QMetaObject::invokeMethod(this, [this, old, wanted] { renameFile(old, wanted); }, Qt::QueuedConnection);
}

bool ScriptChooser::renameRow(QTreeWidgetItem *item, const QString &newName)
{
    // A null item counts as a failed rename.
    return item && renameFile(item->data(0, kNameRole).toString(), newName);
}

bool ScriptChooser::renameFile(const QString &old, const QString &newName)
{
    // Normalises the name: "test.txt" becomes "test.vlm", " foo " becomes "foo.vlm", and "a.b.vlm"
    // stays as typed. An empty entry becomes ".vlm", which the length check below refuses.
    QString name = newName.trimmed();
    if (!name.endsWith(QStringLiteral(".vlm"), Qt::CaseInsensitive)) {
        const qsizetype dot = name.indexOf(u'.');
        if (dot >= 0)
            name.truncate(dot);
        name += QStringLiteral(".vlm");
    }
    QString error;
    // A name is a name in this folder, never a way into another one.
    if (name.contains(u'/') || name.contains(u'\\'))
        error = QStringLiteral("Der Dateiname darf keinen Schrägstrich enthalten.");
    else if (name.size() <= 4 || name.startsWith(u'.'))
        error = QStringLiteral("Ungültiger Dateiname.");
    const QString from = joinPath(m_folder, old);
    const QString to = joinPath(m_folder, name);
    // A name equal to the old one renames nothing but still refills. RenameNoReplace reports an
    // error through its errno value instead of overwriting an existing file.
    if (error.isEmpty() && name != old) {
        const int err = RenameNoReplace(from, to);
        if (err != 0)
            error = ErrorFromErrno(err).text;
    }
    if (!error.isEmpty()) {
        m_host.messageBox(error, QStringLiteral("Fehler beim Umbenennen!"), Buttons::Ok, Icon::Error);
        fill();
        m_list->setFocus();
        return false;
    }
    // Keeps the dialog's file name and its remembered row on a renamed script, comparing absolute
    // paths while ignoring case, so the refill reselects the renamed row and ChooseScript returns
    // the new path.
    auto follows = [&from](const QString &path) {
        return !path.isEmpty() && QFileInfo(NativePath(path)).absoluteFilePath().compare(from, Qt::CaseInsensitive) == 0;
    };
    if (follows(m_fileName))
        m_fileName = to;
    if (follows(m_remembered))
        m_remembered = to;
    fill();
    m_list->setFocus();
    return true;
}

void ScriptChooser::deleteSelected()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    const QString path = joinPath(m_folder, item->data(0, kNameRole).toString());
    const int answer = m_host.messageBox(QStringLiteral("Soll die Skriptdatei\n") + path
                                             + QStringLiteral("\nwirklich gelöscht werden?"),
                                         QStringLiteral("Skript löschen"), Buttons::YesNo, Icon::Error);
    if (answer != Answer::Yes)
        return;
    // The result of the removal is not checked; the refill shows whether the file is gone.
    QFile::remove(path);
    fill();
    m_list->setFocus();
}

void ScriptChooser::search(bool again)
{
    if (!again) {
        QString answer;
        // The prompt starts with the previous term; a cancel or an empty answer keeps the old term
        // and searches nothing.
        if (!m_host.promptText(m_term, QStringLiteral("Bitte Suchbegriff eingeben"), QStringLiteral("Suchen"), false,
                               answer)
            || answer.isEmpty())
            return;
        m_term = answer;
    }
    if (m_term.isEmpty())
        return;
    // Example: the term "Test" becomes the pattern "*test*", matched against the lower-cased name
    // or description.
    const QString pattern = u'*' + LowerText(m_term) + u'*';
    // The search starts below the current row and does not wrap around to the top, so a miss is
    // reported even when an earlier row would have matched.
    const int start = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) + 1 : 0;
    for (int i = start; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (LikeMatch(LowerText(item->text(0)), pattern) || LikeMatch(LowerText(item->text(1)), pattern)) {
            m_list->setCurrentItem(item);
            m_list->scrollToItem(item);
            return;
        }
    }
    m_host.messageBox(QStringLiteral("Suchbegriff nicht gefunden."), QStringLiteral("Suche erfolglos"), Buttons::Ok,
                      Icon::Information);
}

bool ScriptChooser::eventFilter(QObject *watched, QEvent *event)
{
    // These keys are checked first, for both trees, before either Enter rule below.
    if ((watched == m_list || watched == m_dirs) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Backspace and Alt+Up: one level up, as in file managers.
        if ((key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier)
            || (key->key() == Qt::Key_Up && key->modifiers() == Qt::AltModifier)) {
            goUp();
            return true;
        }
    }
    if (watched == m_dirs && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter opens the folder in the tree, never the script selected in the list.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_dirs->currentItem()) {
            setFolder(m_dirs->currentItem()->data(0, kPathRole).toString());
            return true;
        }
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter opens the script only while no row is being renamed.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !renaming()) {
            open();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ScriptChooser::renaming() const
{
    // The in-place editor is a QLineEdit child of the viewport, so its presence means a rename is
    // in progress.
    return m_list->viewport()->findChild<QLineEdit *>() != nullptr;
}

void ScriptChooser::keyPressEvent(QKeyEvent *event)
{
    // Enter that ends a rename only ends the rename; it never opens the script.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && renaming()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ChooseScript(QWidget *parent, const QString &caption, QString &fileName, const QString &programDir, Host &host,
                  Beeper &beeper, const QString &settingsFile, QString &chosen)
{
    ScriptChooser chooser(caption, fileName, programDir, host, beeper, settingsFile, parent);
    chooser.exec();
    // The file name is passed back even after a cancel, because a rename inside the dialog may
    // have moved the current script.
    fileName = chooser.fileName();
    if (!chooser.confirmed())
        return false;
    chosen = chooser.chosenPath();
    return true;
}

} // namespace velmo
