// WidgetHost: each request of the interpreter becomes a Qt dialog or one of the own forms.
#include "widget_host.h"

#include "folder_browser.h"
#include "group_dialog.h"
#include "input_dialog.h"
#include "path_dialog.h"
#include "status_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace velmo {

namespace {

// Answer codes without a case fall back to the OK button.
QMessageBox::StandardButton standardButton(int answer)
{
    switch (answer) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Abort: return QMessageBox::Abort;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Ignore: return QMessageBox::Ignore;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// Icon::None and any unlisted value give a box without an icon.
QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// German accelerators for the buttons, so Alt+letter works as users expect.
QString buttonCaption(int answer)
{
    switch (answer) {
    case Answer::Ok: return QStringLiteral("OK");
    case Answer::Cancel: return QStringLiteral("Abbrechen");
    case Answer::Abort: return QStringLiteral("&Beenden");
    case Answer::Retry: return QStringLiteral("&Wiederholen");
    case Answer::Ignore: return QStringLiteral("&Ignorieren");
    case Answer::Yes: return QStringLiteral("&Ja");
    case Answer::No: return QStringLiteral("&Nein");
    }
    return {};
}

// Names the system would refuse: control characters, or longer than a file name may be.
bool invalidFileName(const QString &path)
{
    // Only the last path component is held to 255 UTF-8 bytes: 200 umlauts take 400 bytes and are
    // refused. The whole path is scanned for control characters.
    const QString name = QFileInfo(path).fileName();
    if (name.toUtf8().size() > 255)
        return true;
    for (QChar c : path)
        if (c.unicode() < 0x20)
            return true;
    return false;
}

using Labels = std::initializer_list<std::pair<const char *, const char *>>;

// Qt's own dialogs carry English labels unless a translation is installed.
void relabel(QDialog &dialog, Labels labels)
{
    // An empty result means no entry matched, and the widget keeps its text; matching is exact,
    // ampersand included, so both spellings of a caption are listed.
    const auto german = [&labels](const QString &text) -> QString {
        for (const auto &[en, de] : labels)
            if (text == QLatin1String(en))
                return QString::fromUtf8(de);
        return {};
    };
    // Only widgets that exist at this call are renamed, so relabelling must happen after the
    // dialog is built and before it is shown.
    for (QLabel *l : dialog.findChildren<QLabel *>())
        if (const QString t = german(l->text()); !t.isEmpty())
            l->setText(t);
    for (QGroupBox *g : dialog.findChildren<QGroupBox *>())
        if (const QString t = german(g->title()); !t.isEmpty())
            g->setTitle(t);
    for (QAbstractButton *b : dialog.findChildren<QAbstractButton *>())
        if (const QString t = german(b->text()); !t.isEmpty())
            b->setText(t);
}

void germanFontDialog(QFontDialog &dialog)
{
    relabel(dialog, {
        {"&Font", "Schrift&art"},         {"Font st&yle", "Schrifts&til"},  {"&Size", "&Größe"},
        {"Effects", "Effekte"},           {"Stri&keout", "&Durchgestrichen"}, {"&Underline", "&Unterstrichen"},
        {"Sample", "Beispiel"},           {"Wr&iting System", "Schrift&system"}, {"&OK", "OK"},
        {"&Cancel", "Abbrechen"},         {"Cancel", "Abbrechen"},
    });
}

void germanColourDialog(QColorDialog &dialog)
{
    relabel(dialog, {
        {"&Basic colors", "&Grundfarben"}, {"&Custom colors", "&Benutzerdefinierte Farben"},
        {"&Add to Custom Colors", "Zu benutzerdefinierten Farben &hinzufügen"},
        {"&Pick Screen Color", "Farbe vom &Bildschirm"}, {"Hu&e:", "Farb&ton:"}, {"&Sat:", "&Sättigung:"},
        {"&Val:", "&Helligkeit:"}, {"&Red:", "&Rot:"}, {"&Green:", "G&rün:"}, {"Bl&ue:", "Bla&u:"},
        {"A&lpha channel:", "A&lphakanal:"}, {"&HTML:", "&HTML:"}, {"&OK", "OK"}, {"OK", "OK"},
        {"&Cancel", "Abbrechen"}, {"Cancel", "Abbrechen"},
    });
}

// A script window kept above all others would hide a dialog opened meanwhile and the program
// would look frozen: the dialog joins it above the others.
void keepAboveTopmost(QWidget &dialog)
{
    // The flag is set only when another visible top-level window carries it. It is set before exec
    // or show, so the dialog appears with it already in place.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *w : windows) {
        if (w != &dialog && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
            return;
        }
    }
}

} // namespace

QString DisplayText(const QString &text)
{
    QString t = text;
    // Pairs are replaced before lone CRs; the other order would turn each CR LF into two line
    // breaks. "a\r\nb\rc" becomes "a\nb\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

// QPointer yields null once the window is gone, and deleting null does nothing.
WidgetHost::~WidgetHost() { delete m_status.data(); }

int WidgetHost::messageBox(const QString &text, const QString &title, Buttons buttons, Icon icon,
                           int defaultButton)
{
    QMessageBox box(boxIcon(icon), title, DisplayText(text));
    box.setObjectName(QStringLiteral("Meldung"));
    // Script texts are never markup.
    box.setTextFormat(Qt::PlainText);
    // Buttons are added in the order AnswersOf returns them, and that order decides the fallback
    // answer below.
    const QList<int> answers = AnswersOf(buttons);
    for (int a : answers) {
        QAbstractButton *b = box.addButton(standardButton(a));
        b->setText(buttonCaption(a));
    }
    // The default index is clamped to the answer list: with three answers, 5 selects the third and
    // -1 the first.
    box.setDefaultButton(standardButton(answers.value(qBound(0, defaultButton, int(answers.size()) - 1))));
    // Cancel is preferred for Esc; a single-button box lets Esc press its only button.
    if (answers.contains(Answer::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (answers.size() == 1)
        box.setEscapeButton(standardButton(answers.first()));
    keepAboveTopmost(box);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // Without a clicked button the result is NoButton, which matches no answer, so the loop below
    // falls through.
    const auto pressed = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    for (int a : answers)
        if (standardButton(a) == pressed)
            return a;
    // Closed without a button: the box's cancel answer.
    return answers.contains(Answer::Cancel) ? int(Answer::Cancel) : answers.last();
}

bool WidgetHost::promptText(const QString &initial, const QString &prompt, const QString &caption,
                            bool password, QString &answer)
{
    InputDialog form;
    form.setWindowTitle(caption);
    form.label()->setText(DisplayText(prompt));
    form.textBox()->setText(initial);
    if (password)
        form.textBox()->setEchoMode(QLineEdit::Password);
    form.adjustSize();
    CenterForm(&form);
    keepAboveTopmost(form);
    form.exec();
    // Any tag other than "OK" counts as a cancel and leaves answer untouched.
    if (form.tag() != QLatin1String("OK"))
        return false;
    answer = form.textBox()->text();
    return true;
}

FileResult WidgetHost::chooseFile(const FileRequest &request, QString &path)
{
    // A bad name is reported before any dialog is shown.
    if (!request.fileName.isEmpty() && invalidFileName(request.fileName))
        return FileResult::InvalidName;
    QFileDialog dialog;
    dialog.setObjectName(QStringLiteral("Dateiwahl"));
    // Qt's own dialog: German labels, file types that ignore case, testable everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setWindowTitle(!request.title.isEmpty() ? request.title
                          : request.save           ? QStringLiteral("Speichern unter")
                                                   : QStringLiteral("Öffnen"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Suchen in:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Datei&name:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Datei&typ:"));
    dialog.setLabelText(QFileDialog::Accept, request.save ? QStringLiteral("&Speichern") : QStringLiteral("Ö&ffnen"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
    // Clearing CaseSensitive lets "*.TXT" and "*.txt" match the same files.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (!request.filters.isEmpty()) {
        QStringList filters;
        for (const auto &[description, pattern] : request.filters) {
            QString patterns = pattern;
            // Semicolon lists become blank-separated: description "Text" with "*.txt;*.log" gives
            // "Text (*.txt *.log)".
            patterns.replace(u';', u' ');
            filters << QStringLiteral("%1 (%2)").arg(description, patterns.simplified());
        }
        dialog.setNameFilters(filters);
    }
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    keepAboveTopmost(dialog);
    // An accepted dialog with no selection counts as cancelled, and path keeps its value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return FileResult::Cancelled;
    path = dialog.selectedFiles().first();
    return FileResult::Chosen;
}

bool WidgetHost::choosePath(const PathRequest &request, QString &path)
{
    // A copy, so the prompt's line breaks are normalised without touching the caller's request.
    PathRequest shown = request;
    shown.prompt = DisplayText(request.prompt);
    PathDialog form(shown, *this);
    form.adjustSize();
    CenterForm(&form);
    keepAboveTopmost(form);
    form.exec();
    if (form.cancelled())
        return false;
    path = form.outPath();
    return true;
}

QString WidgetHost::browseForFolder(const QString &start, const QString &fileTest, const QString &prompt,
                                    const DriveLetters &drives)
{
    return BrowseForFolder(QApplication::activeWindow(), start, fileTest, prompt, drives);
}

bool WidgetHost::chooseColour(quint32 &colour)
{
    // The low byte is red, then green, then blue; the top byte is ignored. For example, 0x00FF8000
    // opens with red 0, green 128 and blue 255.
    QColorDialog dialog(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)),
                        QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("FarbeWaehlen"));
    dialog.setWindowTitle(QStringLiteral("Farbe wählen"));
    germanColourDialog(dialog);
    keepAboveTopmost(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QColor chosen = dialog.selectedColor();
    // Packed back in the same byte order, with the top byte left at zero.
    colour = quint32(chosen.red()) | quint32(chosen.green()) << 8 | quint32(chosen.blue()) << 16;
    return true;
}

bool WidgetHost::chooseFont(const QString &title, QString &family, double &pointSize)
{
    QFont initial(family);
    // A size of zero or less keeps QFont's default size.
    if (pointSize > 0)
        initial.setPointSizeF(pointSize);
    QFontDialog dialog(initial);
    dialog.setObjectName(QStringLiteral("SchriftWaehlen"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setOption(QFontDialog::ScalableFonts);
    // Line breaks in the title become blanks for the one-line caption.
    dialog.setWindowTitle(title.isEmpty() ? QStringLiteral("Schriftart") : DisplayText(title).replace(u'\n', u' '));
    germanFontDialog(dialog);
    keepAboveTopmost(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    family = chosen.family();
    pointSize = chosen.pointSizeF();
    return true;
}

bool WidgetHost::chooseGroup(const QString &prompt, const QStringList &groups, const QString &defaultGroup,
                             QString &answer)
{
    GroupDialog form;
    form.setPrompt(DisplayText(prompt));
    form.setGroups(groups, defaultGroup);
    form.adjustSize();
    CenterForm(&form);
    keepAboveTopmost(form);
    // The answer is written only when the dialog is accepted.
    if (form.exec() != QDialog::Accepted)
        return false;
    answer = form.answer();
    return true;
}

void WidgetHost::updateStatus(const StatusUpdate &update)
{
    if (!m_status) {
        m_status = new StatusWindow;
        // The window is never deleted on close: its closeEvent ignores closing anyway, and
        // closeStatus or the destructor end it.
        m_status->setAttribute(Qt::WA_DeleteOnClose, false);
        // With the window as context object, the connection ends when the window is deleted.
        QObject::connect(m_status, &StatusWindow::cancelRequested, m_status, [this] {
            // A copy: the handler may install a new one while it runs.
            if (auto handler = m_statusCancel)
                handler();
        });
        // Centering happens only when the window is created; later updates move it only through
        // left and top.
        m_status->adjustSize();
        CenterForm(m_status);
    }
    StatusWindow *w = m_status;
    // Each field is applied only when set, so one update can change a single item and leave the
    // rest as they are.
    if (update.text)
        w->setText(DisplayText(*update.text));
    if (update.progressText)
        w->setProgressText(DisplayText(*update.progressText));
    if (update.percent)
        w->setPercent(*update.percent);
    if (update.lockCancel)
        w->lockCancel();
    // Offsets count from the screen's top-left corner, and a missing axis keeps the current frame
    // position. For example, left 100 on a screen starting at x 1920 moves the window to x 2020.
    if (update.left || update.top) {
        const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
        const QPoint at = w->frameGeometry().topLeft();
        w->move(update.left ? origin.x() + *update.left : at.x(), update.top ? origin.y() + *update.top : at.y());
    }
    // keepAboveTopmost runs just before the first show, so the flag is in place when the window
    // appears.
    if (!w->isVisible()) {
        keepAboveTopmost(*w);
        w->show();
    }
}

void WidgetHost::setStatusProgress(const QString &text)
{
    // Does nothing without an open window; only updateStatus creates one.
    if (m_status)
        m_status->setProgressText(DisplayText(text));
}

void WidgetHost::closeStatus()
{
    if (!m_status)
        return;
    // Later: the close may come from inside the window's own cancel button.
    m_status->hide();
    // Deleting later lets a cancel handler that runs inside the window's own signal close it
    // safely.
    m_status->deleteLater();
    // Clearing the pointer at once makes statusOpen false, and the next updateStatus builds a
    // fresh window.
    m_status = nullptr;
}

void WidgetHost::setStatusCancelEnabled(bool enabled)
{
    if (m_status)
        m_status->setCancelEnabled(enabled);
}

void WidgetHost::pushPointer(Pointer shape)
{
    // Each push must be matched by one popPointer; any shape other than Busy gives the arrow.
    QApplication::setOverrideCursor(shape == Pointer::Busy ? Qt::WaitCursor : Qt::ArrowCursor);
}

void WidgetHost::popPointer() { QApplication::restoreOverrideCursor(); }

} // namespace velmo
