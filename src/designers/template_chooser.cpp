// frmSelectStdDialog: at the left screen edge (then where it was last), at least 2700 x 2400
// twips, the list above the two buttons.
#include "template_chooser.h"

#include "display_preview.h"

#include "display/view_window.h"
#include "editor/core/settings.h"
#include "platform/host.h"
#include "platform/units.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace velmo {

namespace {

// Both conversions round half up through kTwipsPerPixel96. The settings store twips, while the
// widgets use pixels.
int pixels(int twips) { return int(twips / kTwipsPerPixel96 + 0.5); }
int twips(int pixels) { return int(pixels * kTwipsPerPixel96 + 0.5); }

} // namespace

// The list shows the template names in the file's sorted order. Einsetzen stays disabled until
// choose receives a non-empty name, and it is the default button, so Enter inserts.
TemplateChooser::TemplateChooser(const TemplateFile &file, Host &host, Desktop *desktop, const QString &settingsFile,
                                 QWidget *parent)
    : QDialog(parent), m_file(file), m_host(host), m_desktop(desktop), m_settingsFile(settingsFile)
{
    setObjectName(QStringLiteral("frmSelectStdDialog"));
    setWindowTitle(QStringLiteral("Standarddialog wählen"));
    auto *caption = new QLabel(QStringLiteral("&Verfügbare Standarddialoge:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstDialoge"));
    m_list->addItems(m_file.names);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    caption->setBuddy(m_list);
    m_insert = new QPushButton(QStringLiteral("&Einsetzen"), this);
    m_insert->setObjectName(QStringLiteral("cmdEinsetzen"));
    m_insert->setEnabled(false);
    m_insert->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("cmdAbbrechen"));

    m_menu = new QMenu(this);
    QAction *copy = m_menu->addAction(QStringLiteral("Dialog in &Zwischenablage"));
    copy->setObjectName(QStringLiteral("mnuZwischenablage"));
    connect(copy, &QAction::triggered, this, &TemplateChooser::copyChosen);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_insert, 1);
    buttons->addWidget(cancel, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    setMinimumSize(pixels(2700), pixels(2400));

    connect(m_list, &QListWidget::currentTextChanged, this, &TemplateChooser::choose);
    connect(m_list, &QListWidget::itemActivated, this, &TemplateChooser::insertChosen);
    // The context menu opens only while an item is selected, so the copy action always has a
    // template to act on.
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (!chosen().isEmpty())
            m_menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(m_insert, &QPushButton::clicked, this, &TemplateChooser::insertChosen);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The left screen edge, in the middle from top to bottom; then the place it had last.
    resize(pixels(4500), pixels(4800));
    // The dialog is placed at the left edge of the primary screen's available area, centred
    // vertically. This step is skipped when there is no primary screen.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.left(), avail.top() + (avail.height() - height()) / 2);
    }
    // With a settings file, the place stored under "StdDialog" replaces the one just computed; the
    // current geometry is handed over in twips. The restored size is never below the minimum size.
    if (!m_settingsFile.isEmpty()) {
        const WindowPlace place = ReadWindowPlace(QStringLiteral("StdDialog"),
                                                  {twips(x()), twips(y()), twips(width()), twips(height())},
                                                  m_settingsFile);
        move(pixels(place.x), pixels(place.y));
        resize(QSize(pixels(place.width), pixels(place.height)).expandedTo(minimumSize()));
    }
}

TemplateChooser::~TemplateChooser() = default;

// A current item can exist without being selected; only a selected item counts, otherwise the
// result is empty.
QString TemplateChooser::chosen() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

QVector<ScriptLine> TemplateChooser::chosenLines() const { return ExtractTemplate(m_file.lines, chosen()); }

// Empty names, as when the list loses its current item, are ignored. The preview is created on the
// first choice and reused after that.
void TemplateChooser::choose(const QString &name)
{
    if (name.isEmpty())
        return;
    m_insert->setEnabled(true);
    if (!m_preview)
        m_preview = std::make_unique<DisplayPreview>(m_host, m_desktop, QString(), QString());
    m_preview->show(ExtractTemplate(m_file.lines, name), true, false);
    // The list keeps the keyboard, so the arrows go on through the templates.
    activateWindow();
    m_list->setFocus();
}

// Yes emits the template's lines and closes the dialog, and No closes it without inserting. Any
// other answer, such as Cancel, keeps the dialog open.
void TemplateChooser::insertChosen()
{
    const QString name = chosen();
    if (name.isEmpty())
        return;
    const int answer = m_host.messageBox(QStringLiteral("Standarddialog '") + name
                                             + QStringLiteral("'in das Skript einfügen?"),
                                         QStringLiteral("Dialog einsetzen"), Buttons::YesNoCancel, Icon::Question);
    if (answer == Answer::Yes)
        emit insertRequested(ExtractTemplate(m_file.lines, name));
    if (answer == Answer::Yes || answer == Answer::No)
        accept();
}

void TemplateChooser::copyChosen()
{
    if (!chosen().isEmpty())
        emit clipboardRequested(chosenLines());
}

// Accept and reject both pass through done, so the place is saved and the preview closed whichever
// way the dialog ends.
void TemplateChooser::done(int result)
{
    if (!m_settingsFile.isEmpty())
        WriteWindowPlace(QStringLiteral("StdDialog"), {twips(x()), twips(y()), twips(width()), twips(height())},
                         isMinimized(), !isMaximized() && !isMinimized(), true, m_settingsFile);
    if (m_preview)
        m_preview->close();
    QDialog::done(result);
}

} // namespace velmo
