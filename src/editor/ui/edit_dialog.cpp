// F_Dialog: fields stacked from the top, the message frame, the options frame laid out from
// the option template, and the button strip.
#include "edit_dialog.h"

#include "host/input_dialog.h"
#include "editor/core/paths.h"
#include "editor/core/variable_names.h"
#include "help_window.h"
#include "interpreter/expression.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "platform/units.h"
#include "platform/user_locale.h"
#include "script/paths.h"
#include "script/script.h"
#include "select_variable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace velmo {

// The characters a field may never hold, "|" and "'". The filters below remove them from anything
// typed, pasted, dropped or inserted.
QString ForbiddenFieldCharacters()
{
    return QStringLiteral("|'");
}

// Copies the text without the forbidden characters. With oneLine, copying stops at the first line
// break of any kind, so "ab|c\nde" gives "abc": a and b are kept, | is dropped, c is kept, and the
// \n ends the loop.
QString FilterFieldInput(const QString &text, const QString &forbidden, bool oneLine)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (oneLine && (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator))
            break;
        if (!forbidden.contains(c))
            out.append(c);
    }
    return out;
}

namespace {

// Filters the part of a line edit's text that the last edit changed. Comparing with the text
// before the edit finds the new characters whatever brought them (keys, paste, middle click,
// drop, input method, insert()).
class LineGuard : public QObject {
public:
    // Parented to the line edit, so it is deleted with the edit. m_last starts as the text the box
    // already holds.
    LineGuard(QLineEdit *edit, const QString &forbidden) : QObject(edit), m_edit(edit), m_forbidden(forbidden)
    {
        m_last = edit->text();
        // The box's own text, not the signal's: a filtered edit is followed by the signal of
        // the unfiltered one.
        connect(edit, &QLineEdit::textChanged, this, [this] { m_last = m_edit->text(); });
        // textEdited comes only from user edits, not from setText, so the setText inside filter
        // does not call filter again.
        connect(edit, &QLineEdit::textEdited, this, [this](const QString &t) { filter(t); });
    }

private:
    void filter(const QString &now)
    {
        // The inserted part is what lies between the longest common prefix and the longest common
        // suffix. With before "ab" and now "a|xb", the prefix is 1 and the suffix is 1, so the
        // inserted part is "|x". It is kept as "x", the text becomes "axb" and the cursor goes to
        // 2.
        const QString before = m_last;
        qsizetype prefix = 0;
        const qsizetype shorter = std::min(before.size(), now.size());
        while (prefix < shorter && before.at(prefix) == now.at(prefix))
            ++prefix;
        qsizetype suffix = 0;
        // The suffix is bounded by shorter minus prefix, so prefix and suffix never overlap in
        // either string, even when a character is repeated, as in "aa" becoming "aaa".
        while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == now.at(now.size() - 1 - suffix))
            ++suffix;
        const QString inserted = now.mid(prefix, now.size() - prefix - suffix);
        const QString kept = FilterFieldInput(inserted, m_forbidden, true);
        // If nothing forbidden came in, the text and the cursor are left as the user made them.
        if (kept == inserted)
            return;
        const QString fixed = now.left(prefix) + kept + now.right(suffix);
        // setText fires textChanged, so m_last becomes the filtered text, not the raw one.
        m_edit->setText(fixed);
        m_edit->setCursorPosition(int(prefix + kept.size()));
    }

    QLineEdit *m_edit;
    QString m_forbidden;
    QString m_last;
};

// "Frage" ... "Stopp" and the button sets of "Meldung", in the order of their numbers.
const QStringList &SymbolNames()
{
    // The index of a name is the symbol number stored for the message.
    static const QStringList names = {QStringLiteral("Frage"), QStringLiteral("Achtung"), QStringLiteral("Info"),
                                      QStringLiteral("Stopp")};
    return names;
}

const QStringList &ButtonSetNames()
{
    // Six sets, indices 0 to 5; createMessageFrame clamps the stored number into this range.
    static const QStringList names = {QStringLiteral("Nur OK"),
                                      QStringLiteral("OK, Abbrechen"),
                                      QStringLiteral("Ende, Wiederh., Ignorieren"),
                                      QStringLiteral("Ja, Nein, Abbrechen"),
                                      QStringLiteral("Ja, Nein"),
                                      QStringLiteral("Wiederholen, Abbrechen")};
    return names;
}

QString OptionObjectName(const char *prefix, QChar letter)
{
    // For example, prefix "T_" and letter D give "T_OptD".
    return QLatin1String(prefix) + QStringLiteral("Opt") + letter;
}

// Inner width of a form in twips before it grows for longer texts.
constexpr int kContentTwips = 6960;
// 120 twips of margin around the form's content, converted to pixels with px.
constexpr int kMarginTwips = 120;
// 1440 twips per inch divided by 25.4 mm per inch.
constexpr double kTwipsPerMillimetre = 56.692913;

} // namespace

// ---- filtered boxes ----

FieldLineEdit::FieldLineEdit(QWidget *parent, const QString &forbidden) : QLineEdit(parent)
{
    // The box filters its own edits, with the characters given here.
    guard(this, forbidden);
}

// Static, so any line edit can be guarded, such as the editor inside a combo box. The guard is
// owned by the edit.
void FieldLineEdit::guard(QLineEdit *edit, const QString &forbidden)
{
    new LineGuard(edit, forbidden);
}

FieldTextEdit::FieldTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab moves to the next control instead of typing a tab character.
    setTabChangesFocus(true);
}

void FieldTextEdit::insertFiltered(const QString &text)
{
    // Line breaks are kept here (oneLine is false); only the forbidden characters are dropped.
    insertPlainText(FilterFieldInput(text, ForbiddenFieldCharacters(), false));
}

void FieldTextEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // A key whose text holds a forbidden character is swallowed whole. Keys with empty text, such
    // as arrows and shortcuts, always reach the base class.
    if (!text.isEmpty() && FilterFieldInput(text, ForbiddenFieldCharacters(), false) != text) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void FieldTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    const QString kept = FilterFieldInput(commit, ForbiddenFieldCharacters(), false);
    if (kept != commit) {
        // Only the committed text is filtered; the preedit string and its attributes pass through
        // unchanged.
        QInputMethodEvent filtered(event->preeditString(), event->attributes());
        filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&filtered);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void FieldTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Paste and drop go through here. Data without text inserts nothing, and text is filtered like
    // typed input.
    if (!source || !source->hasText())
        return;
    insertFiltered(source->text());
}

// ---- the dialog ----

EditDialog::EditDialog(int code, const QString &params, const Script &script, Host &host, Interpreter *interpreter,
                       QWidget *parent)
    : QDialog(parent),
      m_model(code, GetCommandInfo(code, interpreter ? &interpreter->services.plugins : nullptr), params),
      m_script(script), m_host(host), m_interpreter(interpreter)
{
    PointerGuard busy(host, Pointer::Busy);
    setObjectName(QStringLiteral("F_Dialog"));
    setWindowTitle(m_model.info.Description);
    // The same topic number, 1000 plus the command code, that showHelp opens.
    setProperty("helpTopic", 1000 + code);

    // The order matters: these three build the widgets and append to m_tabOrder in visual order,
    // and arrange needs every widget to exist because it sizes the form against them and then
    // applies that tab order.
    createFields();
    createOptions();
    createButtons();
    arrange();

    // Dialog-wide keys. F6 pressed inside a watched text box is handled first by eventFilter,
    // which also records that box as the target.
    auto *f6 = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(f6, &QShortcut::activated, this, &EditDialog::chooseVariable);
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &EditDialog::showHelp);
}

void EditDialog::showHelp()
{
    // A window of the dialog's own, so the modal dialog does not block it.
    if (!m_help) {
        m_help = new HelpWindow(this);
        m_help->setWindowFlag(Qt::Window);
    }
    // The window is created once and then reused, so later F1 presses only switch its topic and
    // bring it forward.
    m_help->showTopic(1000 + m_model.code);
    m_help->show();
    m_help->raise();
}

EditDialog::~EditDialog() = default;

int EditDialog::px(int twips) const
{
    const double tpp = kTwipsPerPixel96;
    // Twips to pixels at 96 dpi, rounded to the nearest pixel. Each layout constant below in twips
    // passes through here.
    return int(std::lround(twips / tpp));
}

void EditDialog::watchTextBox(QWidget *box)
{
    // Registered boxes get select-all on focus and F6 and F8 handling in eventFilter, and they are
    // targets for chooseVariable. The first one registered is the fallback target.
    m_textBoxes.append(box);
    box->installEventFilter(this);
}

void EditDialog::createFields()
{
    // Counts only text fields, so the widgets are named T_Feld1, T_Feld2 and so on without gaps
    // left by other kinds.
    int textNo = 0;
    for (qsizetype i = 0; i < m_model.fields.size(); ++i) {
        const EditField &f = m_model.fields.at(i);
        if (f.kind == u'V' || f.kind == u'L') {
            // Only the first V or L field gets a combo box; arrange likewise places it only once.
            if (m_combo)
                continue;
            const bool variable = f.kind == u'V';
            m_comboLabel = new QLabel(variable ? QStringLiteral("&Variablennamen eingeben bzw. auswählen")
                                               : QStringLiteral("&Sprungmarke eingeben bzw. auswählen"),
                                      this);
            m_comboLabel->setObjectName(QStringLiteral("L_Combo1"));
            m_combo = new QComboBox(this);
            m_combo->setObjectName(QStringLiteral("Combo1"));
            m_combo->setEditable(true);
            m_combo->setInsertPolicy(QComboBox::NoInsert);
            // A "|" would split the line; "=" ends a result variable's name.
            FieldLineEdit::guard(m_combo->lineEdit(), variable ? ForbiddenFieldCharacters() + u'='
                                                               : ForbiddenFieldCharacters());
            m_comboLabel->setBuddy(m_combo);
            const QString current = m_model.combo;
            int selected = -1;
            // A plain list model: a long script has tens of thousands of names.
            QStringList entries;
            if (variable) {
                VariableListData data = VariableListEntries(m_script, true, current);
                entries = std::move(data.entries);
                selected = data.selected;
            } else {
                entries = LabelNames(m_script);
                selected = int(entries.indexOf(current));
            }
            // The model is parented to the combo box, which owns it.
            m_combo->setModel(new QStringListModel(entries, m_combo));
            // A name found in the list is selected; otherwise the index is cleared and the stored
            // text is shown as typed.
            if (selected >= 0) {
                m_combo->setCurrentIndex(selected);
            } else {
                m_combo->setCurrentIndex(-1);
                m_combo->setEditText(current);
            }
            // An empty name takes the first entry; a name not in the list stays as it is.
            if (current.isEmpty() && m_combo->count() > 0)
                m_combo->setCurrentIndex(0);
            // The dashes only divide the list; choosing them keeps the name there was.
            m_comboText = m_combo->currentText();
            connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
                // The separator is never shown as the choice. The signal blocker keeps the reset
                // from reaching this handler again, and the last real name is restored.
                if (index >= 0 && m_combo->itemText(index) == VariableListSeparator()) {
                    const QSignalBlocker block(m_combo);
                    m_combo->setCurrentIndex(-1);
                    m_combo->setEditText(m_comboText);
                    return;
                }
                m_comboText = m_combo->currentText();
            });
            connect(m_combo, &QComboBox::editTextChanged, this, [this](const QString &text) {
                if (text != VariableListSeparator())
                    m_comboText = text;
            });
            m_tabOrder.append(m_combo);
            continue;
        }
        if (f.kind == u'C') {
            createMessageFrame();
            continue;
        }
        // Kinds that are neither combo, message nor text produce no widget here, and arrange skips
        // them the same way.
        if (!f.isText())
            continue;
        ++textNo;
        FieldWidgets w;
        w.field = int(i);
        w.label = new QLabel(f.label, this);
        w.label->setObjectName(QStringLiteral("L_Feld%1").arg(textNo));
        if (f.multiLine()) {
            w.multi = new FieldTextEdit(this);
            w.multi->setObjectName(QStringLiteral("T_Feld%1").arg(textNo));
            w.multi->setPlainText(f.value);
            w.multi->setLineWrapMode(QPlainTextEdit::NoWrap);
            // Kind U always shows its vertical scroll bar; other multi-line boxes show it only
            // when needed.
            w.multi->setVerticalScrollBarPolicy(f.kind == u'U' ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
            w.label->setBuddy(w.multi);
            watchTextBox(w.multi);
            m_tabOrder.append(w.multi);
        } else {
            w.line = new FieldLineEdit(this);
            w.line->setObjectName(QStringLiteral("T_Feld%1").arg(textNo));
            w.line->setText(f.value);
            // The cursor goes to the start so a long value shows its beginning.
            w.line->setCursorPosition(0);
            w.label->setBuddy(w.line);
            watchTextBox(w.line);
            m_tabOrder.append(w.line);
        }
        if (f.kind == u'F') {
            w.search = new QPushButton(QStringLiteral("&Suchen..."), this);
            w.search->setObjectName(QStringLiteral("B_Suchen%1").arg(textNo));
            w.search->setAutoDefault(false);
            m_tabOrder.append(w.search);
            // The handler captures the position the entry will get in m_fields rather than a
            // reference, which would dangle once the vector grows.
            const int index = int(m_fields.size());
            connect(w.search, &QPushButton::clicked, this, [this, index] { searchFile(m_fields.at(index)); });
        }
        m_fields.append(w);
    }
}

void EditDialog::createMessageFrame()
{
    // Built once even if the template has several C fields.
    if (m_messageFrame)
        return;
    m_messageFrame = new QGroupBox(QStringLiteral("Meldungs-Darstellung"), this);
    m_messageFrame->setObjectName(QStringLiteral("Fr_Meldung"));
    m_symbol = new QComboBox(m_messageFrame);
    m_symbol->setObjectName(QStringLiteral("L_Symbol"));
    m_symbol->addItems(SymbolNames());
    m_symbol->setCurrentIndex(m_model.message.symbol);
    m_buttonSet = new QComboBox(m_messageFrame);
    m_buttonSet->setObjectName(QStringLiteral("L_Schaltflaechen"));
    m_buttonSet->addItems(ButtonSetNames());
    // The stored number is clamped into the six entries, so an out-of-range value picks the
    // nearest end.
    m_buttonSet->setCurrentIndex(std::clamp(m_model.message.buttons, 0, 5));
    m_noStop = new QCheckBox(QStringLiteral("'Abbrechen': kein Stopp"), m_messageFrame);
    m_noStop->setObjectName(QStringLiteral("C_KeinStopp"));
    m_noStop->setChecked(m_model.message.noStop);
    m_title = new FieldLineEdit(m_messageFrame);
    m_title->setObjectName(QStringLiteral("T_Titel"));
    m_title->setText(m_model.message.title);
    m_title->setCursorPosition(0);

    auto *symbolLabel = new QLabel(QStringLiteral("&Symbol:"), m_messageFrame);
    symbolLabel->setBuddy(m_symbol);
    auto *setLabel = new QLabel(QStringLiteral("S&chaltflächen:"), m_messageFrame);
    setLabel->setBuddy(m_buttonSet);
    auto *titleLabel = new QLabel(QStringLiteral("&Titel:"), m_messageFrame);
    titleLabel->setBuddy(m_title);

    auto *grid = new QGridLayout(m_messageFrame);
    grid->addWidget(symbolLabel, 0, 0);
    grid->addWidget(m_symbol, 0, 1);
    grid->addWidget(setLabel, 0, 2);
    grid->addWidget(m_buttonSet, 0, 3);
    grid->addWidget(m_noStop, 1, 2, 1, 2);
    grid->addWidget(titleLabel, 2, 0);
    grid->addWidget(m_title, 2, 1, 1, 3);
    grid->setColumnStretch(3, 1);

    connect(m_buttonSet, &QComboBox::currentIndexChanged, this, &EditDialog::updateNoStop);
    // Sets the visibility of the check box for the button set that was loaded, before any change.
    updateNoStop();
    watchTextBox(m_title);
    m_tabOrder << m_symbol << m_buttonSet << m_noStop << m_title;
}

void EditDialog::updateNoStop()
{
    const bool cancel = ButtonSetHasCancel(m_buttonSet->currentIndex());
    // Unticked when the set has no cancel button, so it is never stored as checked without one.
    if (!cancel)
        m_noStop->setChecked(false);
    // Hidden but keeping its cell, so the frame does not jump while choosing.
    QSizePolicy keep = m_noStop->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_noStop->setSizePolicy(keep);
    m_noStop->setVisible(cancel);
}

void EditDialog::createOptions()
{
    // Without options, m_optionFrame stays null, and arrange and arrangeOptions depend on that.
    if (m_model.options.isEmpty())
        return;
    m_optionFrame = new QGroupBox(QStringLiteral("Optionen:"), this);
    m_optionFrame->setObjectName(QStringLiteral("Fr_Optionen"));
    // An entry is appended for every option, even a kind that gets no control, so m_options stays
    // index-aligned with m_model.options and optionState; arrangeOptions and readControls depend
    // on that.
    for (qsizetype i = 0; i < m_model.options.size(); ++i) {
        const OptionEntry &e = m_model.options.at(i);
        const OptionControlState &s = m_model.optionState.at(i);
        OptionWidgets w;
        if (e.isText()) {
            w.label = new QLabel(e.label, m_optionFrame);
            w.label->setObjectName(OptionObjectName("L_", e.letter));
            auto *box = new FieldLineEdit(m_optionFrame);
            box->setObjectName(OptionObjectName("T_", e.letter));
            box->setText(s.text);
            box->setCursorPosition(0);
            w.label->setBuddy(box);
            watchTextBox(box);
            w.control = box;
        } else if (e.kind == u'C') {
            auto *box = new QCheckBox(e.label, m_optionFrame);
            box->setObjectName(OptionObjectName("C_", e.letter));
            box->setChecked(s.checked);
            w.control = box;
        } else if (e.kind == u'O') {
            auto *button = new QRadioButton(e.label, m_optionFrame);
            button->setObjectName(OptionObjectName("O_", e.letter));
            button->setChecked(s.checked);
            w.control = button;
        } else if (e.kind == u'B') {
            auto *list = new QComboBox(m_optionFrame);
            list->setObjectName(OptionObjectName("Co_", e.letter));
            list->addItems(e.items);
            list->setCurrentIndex(s.index);
            w.control = list;
        }
        if (w.control) {
            // The enabled state follows the template's disabled flag, for the label as well as the
            // control.
            w.control->setEnabled(!e.disabled);
            if (w.label)
                w.label->setEnabled(!e.disabled);
            m_tabOrder.append(w.control);
        }
        m_options.append(w);
    }
}

void EditDialog::createButtons()
{
    // Always built, but shown and reachable by Tab only when there is a field or option text box
    // for a variable to go into.
    m_variableFrame = new QGroupBox(QStringLiteral("Variablen:"), this);
    m_variableFrame->setObjectName(QStringLiteral("Fr_Variablen"));
    m_variableButton = new QPushButton(QStringLiteral("&Variable wählen"), m_variableFrame);
    m_variableButton->setObjectName(QStringLiteral("B_Variable"));
    m_variableButton->setToolTip(QStringLiteral("Platzhalter wählen (F6)"));
    m_variableButton->setAutoDefault(false);
    auto *frameLayout = new QHBoxLayout(m_variableFrame);
    frameLayout->addWidget(m_variableButton);
    connect(m_variableButton, &QPushButton::clicked, this, &EditDialog::chooseVariable);
    const bool anyText = m_model.textFieldCount() > 0 || m_model.optionTextCount() > 0;
    m_variableFrame->setVisible(anyText);
    if (anyText)
        m_tabOrder.append(m_variableButton);

    // Only the mouse pointer command shows a live position box, refreshed every 100 ms.
    if (m_model.code == Cmd::Mauszeiger) {
        m_mouseBox = new QLabel(this);
        m_mouseBox->setObjectName(QStringLiteral("P_Maus"));
        m_mouseBox->setFrameShape(QFrame::StyledPanel);
        m_mouseTimer = new QTimer(this);
        m_mouseTimer->setInterval(100);
        connect(m_mouseTimer, &QTimer::timeout, this, &EditDialog::updateMousePosition);
        m_mouseTimer->start();
        updateMousePosition();
    }

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("B_OK"));
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("B_Abbruch"));
    // In a multi-line box Enter makes a new line, so OK is no default button there.
    const bool multi = std::any_of(m_fields.begin(), m_fields.end(), [](const FieldWidgets &w) { return w.multi; });
    m_ok->setDefault(!multi);
    m_ok->setAutoDefault(!multi);
    m_cancel->setAutoDefault(false);
    m_tabOrder << m_ok << m_cancel;

    connect(m_ok, &QPushButton::clicked, this, [this] {
        // Only the OK button sets this tag, and EditWithTemplate treats nothing else as accepted,
        // so Escape or closing the window also discards the edit.
        m_tag = QStringLiteral("OK");
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_tag.clear();
        reject();
    });
}

void EditDialog::updateMousePosition()
{
    if (!m_mouseBox)
        return;
    const QPoint p = QCursor::pos();
    const double tpp = kTwipsPerPixel96;
    const QChar decimal = UserNumberFormat().decimal;
    auto mm = [&](int pixels) {
        // Pixels become twips, then millimetres rounded to one decimal. For example, a position of
        // 567 twips gives 567 / 56.692913 = 10.0013; times 10 that is 100.01, which rounds to 100,
        // so 10.0 is shown, or "10,0" with a comma as the user's decimal sign.
        QString s = QString::number(std::round(pixels * tpp / kTwipsPerMillimetre * 10.0) / 10.0, 'f', 1);
        s.replace(u'.', decimal);
        return s;
    };
    m_mouseBox->setText(QStringLiteral(" Aktuelle Mausposition:\n X=") + mm(p.x()) + QStringLiteral(", Y=") +
                        mm(p.y()) + QStringLiteral(" mm"));
}

int EditDialog::arrangeOptions(int width)
{
    // Rows as the template lays them out, but never lower than the controls need.
    int textHeight = 0, checkHeight = 0, listHeight = 0, labelWidth = 0;
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        const OptionWidgets &w = m_options.at(i);
        if (!w.control)
            continue;
        const QSize hint = w.control->sizeHint();
        const QChar kind = m_model.options.at(i).kind;
        if (w.label) {
            textHeight = std::max(textHeight, hint.height());
            labelWidth = std::max(labelWidth, w.label->sizeHint().width());
        } else if (kind == u'B') {
            listHeight = std::max(listHeight, hint.height());
        } else {
            checkHeight = std::max(checkHeight, hint.height());
        }
    }
    // The template metrics are in twips. They are turned into pixels and raised so that rows are
    // never lower than the tallest control of their sort and the label column is never narrower
    // than the widest label plus 8.
    OptionMetrics m;
    m.left = px(m.left);
    m.row = std::max({px(m.row), textHeight + 3, checkHeight + 2});
    m.listRow = std::max(px(m.listRow), listHeight + 3);
    m.firstRow = std::max(px(m.firstRow), fontMetrics().height() + 8);
    m.labelToBox = std::max(px(m.labelToBox), labelWidth + 8);
    m.boxRaise = 0;
    m.rightMargin = px(m.rightMargin);

    // Widen the frame until no control runs into its neighbour or past the right edge.
    OptionLayout layout;
    int frameWidth = width;
    // At most 24 rounds. Each round lays out the options again and measures the worst overrun; the
    // frame then grows by twice that overrun, at least 8, so an overrun of 10 adds 20. It stops
    // once nothing overruns or the width reaches 1000 px.
    for (int round = 0; round < 24; ++round) {
        m.frameWidth = frameWidth;
        layout = LayoutOptions(m_model.options, m);
        int need = 0;
        for (qsizetype i = 0; i < m_options.size(); ++i) {
            const OptionWidgets &w = m_options.at(i);
            if (!w.control)
                continue;
            const OptionPlace &p = layout.places.at(i);
            // A labelled box ends after the label column plus the template's box width; other
            // controls end after their own size hint.
            const int end = w.label ? p.x + m.labelToBox + px(m_model.options.at(i).boxWidth())
                                    : p.x + w.control->sizeHint().width();
            int limit = frameWidth - m.rightMargin;
            for (qsizetype j = 0; j < m_options.size(); ++j) {
                const OptionPlace &q = layout.places.at(j);
                // The limit is the nearest control to the right on the same row minus a 6 px gap,
                // or the frame's right margin when there is none.
                if (j != i && m_options.at(j).control && q.y == p.y && q.x > p.x)
                    limit = std::min(limit, q.x - 6);
            }
            need = std::max(need, end - limit);
        }
        if (need <= 0 || frameWidth >= 1000)
            break;
        frameWidth += std::max(8, need * 2);
    }

    for (qsizetype i = 0; i < m_options.size(); ++i) {
        const OptionWidgets &w = m_options.at(i);
        if (!w.control)
            continue;
        const OptionPlace &p = layout.places.at(i);
        const QSize hint = w.control->sizeHint();
        if (w.label) {
            const QSize labelHint = w.label->sizeHint();
            const int boxWidth = px(m_model.options.at(i).boxWidth());
            // The text box is cut so it stays 4 px inside the frame, and its label is centred on
            // it vertically.
            w.control->setGeometry(p.x + m.labelToBox, p.y, std::min(boxWidth, frameWidth - p.x - m.labelToBox - 4),
                                   hint.height());
            w.label->setGeometry(p.x, p.y + (hint.height() - labelHint.height()) / 2, m.labelToBox - 4,
                                 labelHint.height());
        } else {
            // Narrowed to end inside the frame.
            const int room = frameWidth - m.rightMargin - p.x;
            // At least 16 px wide, so a control at the far right keeps a visible box.
            w.control->setGeometry(p.x, p.y, std::max(16, std::min(hint.width(), room)), hint.height());
        }
    }
    // The extra height leaves room for the frame title and the bottom edge.
    m_optionFrame->setFixedSize(frameWidth, layout.height + px(60));
    // May be wider than the width asked for; arrange takes the larger of the two.
    return frameWidth;
}

void EditDialog::arrange()
{
    const int margin = px(kMarginTwips);
    // The form starts at the content width and only grows: for the options frame, the message
    // frame and the button strip.
    int width = px(kContentTwips);
    if (m_optionFrame)
        width = std::max(width, arrangeOptions(width));
    if (m_messageFrame)
        width = std::max(width, m_messageFrame->sizeHint().width());
    const QSize okHint = m_ok->sizeHint().expandedTo(m_cancel->sizeHint()).expandedTo(QSize(px(1215), 0));
    const bool variableFrame = m_variableFrame->isVisibleTo(this);
    const int frameWidth = variableFrame ? m_variableFrame->sizeHint().width() + 12 : 0;
    const int mouseWidth = m_mouseBox ? std::max(m_mouseBox->sizeHint().width() + 40, 200) + 12 : 0;
    // The strip needs the variable frame, the mouse box and both buttons, with 8 px between OK and
    // Cancel.
    width = std::max(width, frameWidth + mouseWidth + 2 * okHint.width() + 8);

    // The options frame takes the whole width the form got.
    if (m_optionFrame && m_optionFrame->width() < width)
        arrangeOptions(width);

    const int gap = std::max(px(180), 8);
    int y = margin;
    // The label takes a row of its own with the box below it. A widget beside the box, such as the
    // search button, takes the right end and is centred on the box height, and the box shrinks by
    // its width plus 6.
    auto labelAndBox = [&](QLabel *label, QWidget *box, int boxHeight, QWidget *beside) {
        const int labelHeight = label->sizeHint().height();
        label->setGeometry(margin, y, width, labelHeight);
        y += std::max(px(240), labelHeight + 2);
        int boxWidth = width;
        if (beside) {
            const QSize hint = beside->sizeHint();
            boxWidth -= hint.width() + 6;
            beside->setGeometry(margin + boxWidth + 6, y + (boxHeight - hint.height()) / 2, hint.width(),
                                hint.height());
        }
        box->setGeometry(margin, y, boxWidth, boxHeight);
        y += boxHeight + gap;
    };

    qsizetype nextField = 0;
    bool comboPlaced = false;
    // Walks the fields in template order again, so widgets stack in the order they were built.
    // nextField advances only on text fields, which keeps it matched with m_fields.
    for (const EditField &f : m_model.fields) {
        if (f.kind == u'V' || f.kind == u'L') {
            if (m_combo && !comboPlaced)
                labelAndBox(m_comboLabel, m_combo, m_combo->sizeHint().height(), nullptr);
            comboPlaced = true;
        } else if (f.kind == u'C' && m_messageFrame) {
            const int h = m_messageFrame->sizeHint().height();
            m_messageFrame->setGeometry(margin, y, width, h);
            y += h + gap;
        } else if (f.isText() && nextField < m_fields.size()) {
            const FieldWidgets &w = m_fields.at(nextField++);
            int height = 0;
            if (w.multi) {
                // Kind U gets five lines and other multi-line boxes three, but never less than the
                // template height in twips.
                const int lines = f.kind == u'U' ? 5 : 3;
                const int lineHeight = w.multi->fontMetrics().lineSpacing();
                height = std::max(px(f.kind == u'U' ? 1260 : 700), lines * lineHeight + 10);
            } else {
                height = std::max(px(310), w.line->sizeHint().height());
            }
            labelAndBox(w.label, w.multi ? static_cast<QWidget *>(w.multi) : w.line, height, w.search);
        }
    }
    // The options frame always comes below all fields. Its size was set by arrangeOptions, so only
    // its position is set here.
    if (m_optionFrame) {
        m_optionFrame->move(margin, y);
        y += m_optionFrame->height() + gap;
    }

    // Button strip: the variable frame on the left, OK and Cancel on the right.
    int stripHeight = okHint.height();
    if (variableFrame) {
        const QSize frameHint = m_variableFrame->sizeHint();
        m_variableFrame->setGeometry(margin, y, frameHint.width(), frameHint.height());
        stripHeight = std::max(stripHeight, frameHint.height());
    }
    if (m_mouseBox) {
        const QSize hint = m_mouseBox->sizeHint();
        m_mouseBox->setGeometry(margin + frameWidth, y + stripHeight - hint.height(), mouseWidth - 12, hint.height());
        stripHeight = std::max(stripHeight, hint.height());
    }
    // The buttons sit on the bottom edge of the strip, level with the bottom of the mouse box when
    // one is shown.
    const int buttonsY = y + stripHeight - okHint.height();
    m_cancel->setGeometry(margin + width - okHint.width(), buttonsY, okHint.width(), okHint.height());
    m_ok->setGeometry(margin + width - 2 * okHint.width() - 8, buttonsY, okHint.width(), okHint.height());
    y += stripHeight + margin;

    // The form is fixed at the computed size; nothing lays it out again.
    setFixedSize(width + 2 * margin, y);

    // Chains the tab order in the order the widgets were appended, from the combo and fields down
    // to Cancel.
    for (qsizetype i = 1; i < m_tabOrder.size(); ++i)
        QWidget::setTabOrder(m_tabOrder.at(i - 1), m_tabOrder.at(i));
}

void EditDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterForm(this);
    // Focus goes first to the combo box, otherwise to the first text field, with its text
    // selected.
    QWidget *first = m_combo;
    if (!first && !m_fields.isEmpty())
        first = m_fields.first().multi ? static_cast<QWidget *>(m_fields.first().multi) : m_fields.first().line;
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
        if (auto *line = qobject_cast<QLineEdit *>(first))
            line->selectAll();
        else if (auto *multi = qobject_cast<QPlainTextEdit *>(first))
            multi->selectAll();
    }
}

bool EditDialog::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QWidget *>(watched);
    if (box && m_textBoxes.contains(box)) {
        if (event->type() == QEvent::FocusIn) {
            m_lastBox = box;
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Not on a click (that places the cursor) nor on coming back from the chooser.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
                reason == Qt::OtherFocusReason) {
                if (auto *line = qobject_cast<QLineEdit *>(box))
                    line->selectAll();
                else if (auto *multi = qobject_cast<QPlainTextEdit *>(box))
                    multi->selectAll();
            }
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F6 && key->modifiers() == Qt::NoModifier) {
                m_lastBox = box;
                chooseVariable();
                return true;
            }
            // F8 inserts "[]" and steps the cursor back one place so that typing goes between the
            // brackets.
            if (key->key() == Qt::Key_F8 && key->modifiers() == Qt::NoModifier) {
                insertIntoBox(box, QStringLiteral("[]"));
                if (auto *line = qobject_cast<QLineEdit *>(box)) {
                    line->setCursorPosition(line->cursorPosition() - 1);
                } else if (auto *multi = qobject_cast<QPlainTextEdit *>(box)) {
                    multi->moveCursor(QTextCursor::PreviousCharacter);
                }
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EditDialog::insertIntoBox(QWidget *box, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
        // Inserted text is filtered like typing: in a line box it stops at the first line break,
        // and a FieldTextEdit keeps line breaks.
        line->insert(FilterFieldInput(text, ForbiddenFieldCharacters(), true));
    } else if (auto *multi = qobject_cast<FieldTextEdit *>(box)) {
        multi->insertFiltered(text);
    }
}

void EditDialog::chooseVariable()
{
    // The target is the text box that last had focus, otherwise the first registered one; with no
    // text box at all nothing happens.
    QWidget *box = m_lastBox;
    if (!box && !m_textBoxes.isEmpty())
        box = m_textBoxes.first();
    if (!box)
        return;
    QString inserted;
    if (ChooseVariable(box, m_script, inserted, &m_host, m_interpreter))
        insertIntoBox(box, inserted);
    // ActiveWindowFocusReason makes eventFilter skip select-all, so the inserted text is left
    // unselected.
    box->setFocus(Qt::ActiveWindowFocusReason);
}

void EditDialog::searchFile(const FieldWidgets &w)
{
    const EditField &f = m_model.fields.at(w.field);
    FileRequest request;
    request.title = QString(f.label).remove(u'&') + QStringLiteral(": Datei suchen");
    const QString scriptFile = m_script.header.FileName;
    QString folder;
    if (!scriptFile.isEmpty()) {
        const QFileInfo info(NativePath(scriptFile));
        // The script's folder is used only when its file name contains a path separator; a bare
        // name or no name leads to the application folder.
        if (scriptFile.contains(u'/') || scriptFile.contains(u'\\'))
            folder = info.absolutePath();
    }
    request.folder = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    if (!f.fileTypes.isEmpty()) {
        // A bare extension such as "txt" becomes "*.txt"; a pattern that starts with "*" is used
        // as it is.
        const QString types = f.fileTypes.startsWith(u'*') ? f.fileTypes : QStringLiteral("*.") + f.fileTypes;
        request.filters.append({QStringLiteral("Passende Dateien"), types});
    }
    request.filters.append({QStringLiteral("Alle Dateien"), QStringLiteral("*.*")});
    request.mustExist = true;
    QString path;
    if (m_host.chooseFile(request, path) != FileResult::Chosen || path.isEmpty())
        return;
    // A "|" would split the line; cutting it out would name another file.
    if (path.contains(u'|')) {
        m_host.messageBox(QStringLiteral("Der Dateiname enthält das Zeichen \"|\" und kann nicht übernommen werden:\n") +
                              path,
                          request.title, Buttons::Ok, Icon::Warning);
        return;
    }
    // The chosen path is passed to RelativePath together with the application folder before it is
    // shown in the box.
    const QString shown = RelativePath(path, QCoreApplication::applicationDirPath());
    if (w.line) {
        w.line->setText(shown);
        w.line->setFocus();
    } else if (w.multi) {
        // A multi-line box gets the path as its whole text, and focus is not moved.
        w.multi->setPlainText(shown);
    }
}

void EditDialog::readControls()
{
    if (m_combo)
        m_model.combo = m_combo->currentText();
    for (const FieldWidgets &w : m_fields)
        m_model.fields[w.field].value = w.multi ? w.multi->toPlainText() : w.line->text();
    if (m_messageFrame) {
        m_model.message.symbol = m_symbol->currentIndex();
        m_model.message.buttons = m_buttonSet->currentIndex();
        m_model.message.noStop = m_noStop->isChecked();
        m_model.message.title = m_title->text();
    }
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        QWidget *c = m_options.at(i).control;
        OptionControlState &s = m_model.optionState[i];
        // Each option's state is read by the type of its control. An entry with no control fails
        // every cast and keeps its loaded state.
        if (auto *line = qobject_cast<QLineEdit *>(c))
            s.text = line->text();
        else if (auto *check = qobject_cast<QCheckBox *>(c))
            s.checked = check->isChecked();
        else if (auto *radio = qobject_cast<QRadioButton *>(c))
            s.checked = radio->isChecked();
        else if (auto *list = qobject_cast<QComboBox *>(c))
            // Nothing chosen keeps what the line had (never an index of -1).
            s.index = list->currentIndex() >= 0 ? list->currentIndex() : s.index;
    }
}

QString EditDialog::result()
{
    // Controls must be read first, because build works only from the model.
    readControls();
    return m_model.build();
}

// Opens the template dialog for one command line. params is replaced only when OK closed the
// dialog; on cancel or any exception it stays as it was.
bool EditWithTemplate(QWidget *parent, int code, QString &params, const Script &script, Host &host,
                      Interpreter *interpreter)
{
    try {
        EditDialog dialog(code, params, script, host, interpreter, parent);
        dialog.exec();
        if (dialog.tag() != QStringLiteral("OK"))
            return false;
        params = dialog.result();
        return true;
    } catch (...) {
        // A failure inside the dialog leaves the line as it was.
        return false;
    }
}

} // namespace velmo
