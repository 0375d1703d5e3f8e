// Script settings, the choice of carried files, and building from the editor.
#include "script_settings.h"

#include "builder/builder.h"
#include "editor/core/beeper.h"
#include "editor/core/document.h"
#include "editor/core/paths.h"
#include "editor/core/settings.h"
#include "editor/ui/actions.h"
#include "editor/ui/main_window.h"
#include "platform/host.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace velmo {

namespace {

// Exact byte size an icon file must have; chooseIcon refuses a file of any other size.
constexpr qint64 kIconSize = 766;
// Longest text accepted for one version entry; it is applied as the maximum length of the version
// text box.
constexpr int kVersionTextLength = 35;

// Letters in the order of the list.
const struct {
    // A row of the version list is its index in this table, so the dialog maps the selected row to
    // this letter and uses it as the key in the header's VersionInfo map.
    QChar letter;
    const char16_t *caption;
} kVersionEntries[] = {
    {u'C', u"Copyright"}, {u'N', u"Produktname"}, {u'F', u"Firmenname"}, {u'K', u"Kommentar"},
    {u'D', u"Beschreibung"}, {u'T', u"Warenzeichen"}, {u'V', u"Version"}, {u'P', u"Produktversion"},
};

// A label that runs a callback on a mouse press; the settings dialog uses it for the icon picture.
class ClickableLabel : public QLabel {
public:
    std::function<void()> clicked;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Other mouse buttons do nothing, and so does a left press on a label whose callback was
        // never set.
        if (event->button() == Qt::LeftButton && clicked)
            clicked();
    }
};

// Creates a named push button that is not auto-default, so Enter triggers only the button made
// default explicitly and not whichever button has focus.
QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Collects the script's file name and the program folder into the context used to resolve relative
// file names, such as the icon path and the build's search.
SearchContext searchFor(const Script &script, const QString &programDir)
{
    SearchContext s;
    s.scriptFile = script.header.FileName;
    s.programDir = programDir;
    return s;
}

} // namespace

// ---------------------------------------------------------------- frmSetRessources

ResourceChoiceDialog::ResourceChoiceDialog(Script &script, Host &host, QWidget *parent)
    : QDialog(parent), m_script(script), m_host(host)
{
    setObjectName(QStringLiteral("frmSetRessources"));
    setWindowTitle(QStringLiteral("Ressourcen wählen"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral(
        "Die folgenden Dateien werden in dem aktuellen Skript verwendet. Bitte aktivieren Sie die Einträge mit den "
        "Dateien, die in die EXE-Datei eingebunden werden sollen. Bitte beachten: Einträge mit Platzhaltern im Pfad "
        "können nicht aktiviert werden!"), this);
    text->setObjectName(QStringLiteral("L_Text"));
    text->setWordWrap(true);
    layout->addWidget(text);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("L_Ressourcen"));
    layout->addWidget(m_list);

    // Entries the script carries already stay offered even when no line names them any more,
    // so OK never drops a carried file silently.
    const QStringList &carried = script.header.ResourceFiles;
    // Candidates found in the script's lines; the loop below adds carried entries that are missing
    // from them, comparing without regard to case.
    QStringList entries = CollectResourceCandidates(script);
    // Index 0 is skipped because takeChoice always stores an empty string first, so real entries
    // start at index 1.
    for (qsizetype i = 1; i < carried.size(); ++i)
        if (!carried[i].isEmpty() && !entries.contains(carried[i], Qt::CaseInsensitive))
            entries << carried[i];
    // Sorted without regard to case; takeChoice keeps this order when it writes the chosen files.
    std::sort(entries.begin(), entries.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &e : std::as_const(entries)) {
        auto *item = new QListWidgetItem(e, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An entry is ticked when the script already carries it, compared without regard to case,
        // so "a.txt" is ticked for a carried "A.TXT".
        item->setCheckState(carried.contains(e, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
    // Connected only after the initial ticks are set, so filling the list never runs the
    // placeholder check and never shows its warning.
    connect(m_list, &QListWidget::itemChanged, this, &ResourceChoiceDialog::itemChanged);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *ok = button("B_OK", QStringLiteral("&OK"), this);
    QPushButton *cancel = button("B_Abbrechen", QStringLiteral("&Abbrechen"), this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The choice is written into the script before the dialog closes; Cancel leaves the carried
    // files as they were.
    connect(ok, &QPushButton::clicked, this, [this] {
        takeChoice();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool ResourceChoiceDialog::isEmpty() const { return m_list->count() == 0; }

// Refuses a tick on an entry that CanCarryResource rejects; unticking, or ticking an allowed
// entry, passes through unchanged.
void ResourceChoiceDialog::itemChanged(QListWidgetItem *item)
{
    if (item->checkState() != Qt::Checked || CanCarryResource(item->text()))
        return;
    // Unticking emits itemChanged again, and that call returns at once because the state is no
    // longer Checked.
    item->setCheckState(Qt::Unchecked);
    m_host.messageBox(QStringLiteral("Ein Eintrag mit Platzhalter im Pfad kann nicht eingebunden werden. "
                                     "Bitte ändern Sie dies in Ihrem Skript."),
                      QStringLiteral("Ungültige Auswahl"), Buttons::Ok, Icon::Warning);
}

// Replaces the carried files with an empty first entry followed by the ticked texts in list order;
// with nothing ticked, the list holds only the empty string.
void ResourceChoiceDialog::takeChoice()
{
    QStringList chosen{QString()};
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            chosen << m_list->item(i)->text();
    m_script.header.ResourceFiles = chosen;
}

// The dialog is shown only when it has at least one entry; otherwise an information message
// appears and the result is false.
bool ChooseResources(QWidget *parent, EditorDocument &document, Host &host)
{
    ResourceChoiceDialog dialog(document.script(), host, parent);
    if (dialog.isEmpty()) {
        host.messageBox(QStringLiteral("Keine Ressourcen-Dateien im aktuellen Skript"),
                        QStringLiteral("Nichts gefunden"), Buttons::Ok, Icon::Information);
        return false;
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The document is marked modified on every OK, even when no tick changed.
    document.setModified(true);
    return true;
}

// ---------------------------------------------------------------- F_Settings

ScriptSettingsDialog::ScriptSettingsDialog(EditorDocument &document, EditorSettings &settings, Host &host,
                                           Beeper &beeper, const QString &programDir, QWidget *parent)
    : QDialog(parent), m_document(document), m_settings(settings), m_host(host), m_beeper(beeper),
      m_programDir(programDir), m_saved(document.script().header)
{
    setObjectName(QStringLiteral("F_Settings"));
    setWindowTitle(QStringLiteral("Skript-Einstellungen"));
    // The fields start from the header as it is now; m_saved holds the same state for restore.
    const ScriptHeader &h = document.script().header;
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    layout->addLayout(top);
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    top->addWidget(label("L_SkriptdateiText", QStringLiteral("Skriptdatei:")), 0, 0);
    top->addWidget(label("L_Skriptdatei", RelativePath(h.FileName, programDir)), 0, 1, 1, 2);
    top->addWidget(label("L_TitelText", QStringLiteral("Titel:")), 1, 0);
    top->addWidget(label("L_Titel", h.Title), 1, 1, 1, 2);
    m_commandLine = new QLineEdit(h.CommandLine, this);
    m_commandLine->setObjectName(QStringLiteral("T_Kommandozeile"));
    QLabel *commandLabel = label("L_Kommandozeile", QStringLiteral("&Kommandozeile:"));
    commandLabel->setBuddy(m_commandLine);
    top->addWidget(commandLabel, 2, 0);
    top->addWidget(m_commandLine, 2, 1);
    top->addWidget(label("L_CmdLine", QStringLiteral("(für [CmdLine])")), 2, 2);
    m_password = new QLineEdit(h.Password, this);
    m_password->setObjectName(QStringLiteral("T_Passwort"));
    m_password->setEchoMode(QLineEdit::Password);
    QLabel *passwordLabel = label("L_Passwort", QStringLiteral("&Passwort:"));
    passwordLabel->setBuddy(m_password);
    top->addWidget(passwordLabel, 3, 0);
    top->addWidget(m_password, 3, 1);

    auto *frame = new QGroupBox(QStringLiteral("EXE-Datei:"), this);
    frame->setObjectName(QStringLiteral("F_EXE"));
    layout->addWidget(frame);
    auto *grid = new QGridLayout(frame);
    // Without a stored EXE name, the label shows the name ProposedExeName derives from the script
    // file.
    const QString exeName = h.ExeFileName.isEmpty() ? ProposedExeName(h.FileName) : h.ExeFileName;
    grid->addWidget(label("L_ExeDatei", RelativePath(exeName, programDir)), 0, 0, 1, 3);
    m_small = new QCheckBox(QStringLiteral("&Benötigt Laufzeit-Modul (EXE-Datei deutlich kleiner)"), frame);
    m_small->setObjectName(QStringLiteral("C_Mini"));
    // CompileMini is kept in the editor settings, not in the script header, so restore does not
    // touch it.
    m_small->setChecked(settings.CompileMini);
    grid->addWidget(m_small, 1, 0, 1, 3);

    auto *picture = new ClickableLabel;
    picture->setParent(frame);
    picture->setObjectName(QStringLiteral("I_Icon"));
    picture->setFixedSize(36, 36);
    picture->setAlignment(Qt::AlignCenter);
    // A click on the picture opens the same icon choice as the Auswahl button.
    picture->clicked = [this] { chooseIcon(); };
    m_picture = picture;
    m_icon = new QLineEdit(h.IconFile, frame);
    m_icon->setObjectName(QStringLiteral("T_Icon"));
    // Read-only, so the path changes only through chooseIcon, which checks the file first.
    m_icon->setReadOnly(true);
    QPushButton *chooseIconButton = button("B_Auswahl", QStringLiteral("&Auswahl..."), frame);
    grid->addWidget(m_picture, 2, 0);
    grid->addWidget(m_icon, 2, 1);
    grid->addWidget(chooseIconButton, 2, 2);

    QLabel *versionsLabel = label("L_VersionsinfosText", QStringLiteral("&Versionsinfos:"));
    m_versions = new QListWidget(frame);
    m_versions->setObjectName(QStringLiteral("L_Versionsinfos"));
    for (const auto &e : kVersionEntries)
        m_versions->addItem(QString::fromUtf16(e.caption));
    versionsLabel->setBuddy(m_versions);
    // The height is the row height times the number of rows, plus both frame edges and 4 pixels,
    // so all eight entries show without a scroll bar.
    m_versions->setFixedHeight(m_versions->sizeHintForRow(0) * m_versions->count() + 2 * m_versions->frameWidth() + 4);
    m_versionText = new QLineEdit(frame);
    m_versionText->setObjectName(QStringLiteral("T_Versionsinfo"));
    m_versionText->setMaxLength(kVersionTextLength);
    grid->addWidget(versionsLabel, 3, 0, 1, 3);
    grid->addWidget(m_versions, 4, 0, 1, 2);
    grid->addWidget(m_versionText, 5, 0, 1, 3);

    auto *buttons = new QHBoxLayout;
    QPushButton *resources = button("B_Ressourcen", QStringLiteral("&Ressourcen..."), this);
    QPushButton *buildButton = button("B_EXE", QStringLiteral("E&XE-Datei erstellen..."), this);
    QPushButton *ok = button("B_OK", QStringLiteral("&OK"), this);
    QPushButton *cancel = button("B_Abbrechen", QStringLiteral("&Abbrechen"), this);
    ok->setDefault(true);
    buttons->addWidget(resources);
    buttons->addWidget(buildButton);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_versions, &QListWidget::currentRowChanged, this, &ScriptSettingsDialog::versionSelected);
    // textEdited fires only when the user types, not for the setText in versionSelected, so
    // switching rows never writes the shown text back. Each edit goes straight into the header,
    // and restore undoes it on cancel.
    connect(m_versionText, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int row = m_versions->currentRow();
        // With no row selected there is no letter to store the text under.
        if (row >= 0)
            m_document.script().header.VersionInfo[kVersionEntries[row].letter] = text;
    });
    connect(chooseIconButton, &QPushButton::clicked, this, &ScriptSettingsDialog::chooseIcon);
    connect(resources, &QPushButton::clicked, this, &ScriptSettingsDialog::chooseResources);
    connect(buildButton, &QPushButton::clicked, this, &ScriptSettingsDialog::build);
    connect(ok, &QPushButton::clicked, this, [this] {
        takeValues();
        // m_closing tells reject that the values were taken, so a later reject does not restore
        // the header.
        m_closing = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &ScriptSettingsDialog::reject);
    // Set after the connections, so versionSelected fills the text box for the first entry.
    m_versions->setCurrentRow(0);
    showIcon();
}

// Shows the stored text for the selected row's letter, or an empty, disabled box when no row is
// selected; value() gives an empty string for a letter not stored yet.
void ScriptSettingsDialog::versionSelected(int row)
{
    m_versionText->setEnabled(row >= 0);
    m_versionText->setText(row >= 0 ? m_document.script().header.VersionInfo.value(kVersionEntries[row].letter)
                                    : QString());
}

// Shows the icon named in the text box, resolved against the script file and the program folder.
// An empty path, a file that cannot be resolved or found, or one that fails to load shows the
// application's window icon at 32×32 instead.
void ScriptSettingsDialog::showIcon()
{
    QPixmap pixmap;
    const QString file = m_icon->text();
    if (!file.isEmpty()) {
        const QString path = NativePath(ResolveFile(file, searchFor(m_document.script(), m_programDir)));
        if (!path.isEmpty() && QFileInfo(path).isFile())
            pixmap.load(path);
    }
    if (pixmap.isNull())
        pixmap = QApplication::windowIcon().pixmap(32, 32);
    m_picture->setPixmap(pixmap);
}

void ScriptSettingsDialog::chooseIcon()
{
    FileRequest r;
    r.title = QStringLiteral("EXE-Icon wählen");
    r.filters = {{QStringLiteral("Icons"), QStringLiteral("*.ICO")}};
    r.mustExist = true;
    QString path;
    // A cancelled choice or an empty path changes nothing.
    if (m_host.chooseFile(r, path) != FileResult::Chosen || path.isEmpty())
        return;
    // A wrong size and a path that is not a regular file get the same warning, and the previous
    // icon stays.
    if (QFileInfo(path).size() != kIconSize || !QFileInfo(path).isFile()) {
        m_host.messageBox(QStringLiteral("Das Icon muss 766 Byte groß sein!"), QStringLiteral("Fehler"), Buttons::Ok,
                          Icon::Warning);
        return;
    }
    // Stored relative to the program folder; showIcon resolves it back for display.
    m_icon->setText(RelativePath(path, m_programDir));
    showIcon();
}

// The modified flag compares against the header saved on opening, so version texts and CompileMini
// never set it, and values equal to the saved ones leave the flag as it was.
void ScriptSettingsDialog::takeValues()
{
    ScriptHeader &h = m_document.script().header;
    if (m_icon->text() != m_saved.IconFile || m_commandLine->text() != m_saved.CommandLine
        || m_password->text() != m_saved.Password)
        m_document.setModified(true);
    h.CommandLine = m_commandLine->text();
    h.Password = m_password->text();
    h.IconFile = m_icon->text();
    m_settings.CompileMini = m_small->isChecked();
}

// Copies the whole saved header back, which also undoes the version texts written while typing.
void ScriptSettingsDialog::restore() { m_document.script().header = m_saved; }

// Cancel, Escape and closing the window all end here; after OK or a build m_closing is already
// set, so the header taken then stays.
void ScriptSettingsDialog::reject()
{
    if (!m_closing)
        restore();
    m_closing = true;
    QDialog::reject();
}

void ScriptSettingsDialog::chooseResources() { ChooseResources(this, m_document, m_host); }

void ScriptSettingsDialog::build()
{
    // With an empty script there is only a beep, and the dialog stays open.
    if (m_document.script().LineCount() == 0) {
        m_beeper.beep();
        return;
    }
    takeValues();
    m_closing = true;
    // The dialog closes with its values taken before the build starts; the build uses the dialog's
    // parent window.
    accept();
    BuildFromEditor(m_document, m_settings, m_host, m_beeper, m_programDir, parentWidget());
}

// ---------------------------------------------------------------- the editor's entries

void BuildFromEditor(EditorDocument &document, const EditorSettings &settings, Host &host, Beeper &beeper,
                     const QString &programDir, QWidget *)
{
    Script &script = document.script();
    if (script.LineCount() == 0) {
        beeper.beep();
        return;
    }
    // The build is small when CompileMini is set, and it resolves names against the script file
    // and the program folder.
    BuildSettings build;
    build.small = settings.CompileMini;
    build.search = searchFor(script, programDir);
    // The EXE name before the build, kept to detect whether BuildExecutable stored a different
    // one.
    const QString before = script.header.ExeFileName;
    BuildExecutable(script, host, build, QString());
    // The script remembers the name it was built under.
    if (script.header.ExeFileName != before)
        document.setModified(true);
}

// Parented to the window, so the handlers' captured this lives as long as the window does.
ScriptSettingsCommands::ScriptSettingsCommands(MainWindow &window, Host &host, Beeper &beeper,
                                               const QString &programDir)
    : QObject(&window), m_window(window), m_host(host), m_beeper(beeper), m_programDir(programDir)
{
    ActionTable &a = window.actions();
    a.setHandler(ActionId::ScriptSettings, [this] {
        // A new modal dialog on the stack for each call, built from the window's current document
        // and settings.
        ScriptSettingsDialog dialog(m_window.document(), m_window.settings(), m_host, m_beeper, m_programDir,
                                    &m_window);
        dialog.exec();
    });
    a.setHandler(ActionId::BuildExe, [this] {
        BuildFromEditor(m_window.document(), m_window.settings(), m_host, m_beeper, m_programDir, &m_window);
    });
}

} // namespace velmo
