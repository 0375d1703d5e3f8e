// The line dialogs of their own (F_EditIf, F_EditSet, F_EditCopy, F_EditSleep, F_EditSound,
// F_EditLabel, F_EditAusgabe, F_EditBut, F_EditAnzeige) and the colour picker F_SelColor.
#include "editor/core/beeper.h"
#include "editor/ui/colour_picker.h"
#include "editor/ui/command_dialogs.h"
#include "editor/ui/edit_but.h"
#include "editor/ui/edit_label.h"
#include "editor/ui/main_window.h"
#include "editor/ui/options_dialog.h"
#include "editor/ui/script_chooser.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "script/catalogue.h"
#include "script/script.h"
#include "test_util.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Readable failures.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmo {
namespace {

// Builds a Script by appending the given lines in their order.
Script MakeScript(const QVector<ScriptLine> &lines)
{
    Script s;
    for (const ScriptLine &l : lines)
        s.appendLine(l);
    return s;
}

template <typename T>
T *Find(QWidget *parent, const char *name)
{
    // Looks the control up by object name. The EXPECT reports a missing name but does not stop the
    // test, so null still comes back and callers check it.
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Dialogs keep a reference to the script: it must outlive them.
const Script &emptyScript()
{
    // A function-local static is built on first use and lives for the whole test run, so any
    // dialog may hold a reference to it.
    static const Script script;
    return script;
}

// Opens the code's dialog on params, lets change() work on it, presses OK and gives the
// joined result (or the old text when OK was refused).
struct Outcome {
    QString result;
    bool accepted = false;
    // How often the beeper sounded during the whole edit; refused input is expected to give
    // exactly one beep.
    int beeps = 0;
    QString focus; // object name of the focused control after OK
};

// Splits params into the dialog's buffers, shows the dialog so that visibility rules apply, lets
// change() act, then presses OK. Only a tag of "OK" makes JoinCommandBuffers rebuild the line;
// otherwise params comes back untouched. The default Script() temporary outlives the dialog,
// because d is destroyed on return.
Outcome EditLine(int code, const QString &params, const std::function<void(QWidget *)> &change = {},
             const Script &script = Script())
{
    ScriptedHost host;
    CountingBeeper beeper;
    EditBuffers buffers = SplitForCommandDialog(code, params);
    std::unique_ptr<CommandDialog> d = CreateCommandDialog(code, buffers, script, host, beeper);
    EXPECT_NE(d, nullptr);
    Outcome run;
    // Without a dialog the outcome stays empty and not accepted, and the failure is already
    // reported.
    if (!d)
        return run;
    d->show();
    if (change)
        change(d.get());
    d->confirm();
    run.accepted = d->tag() == QStringLiteral("OK");
    run.result = run.accepted ? JoinCommandBuffers(code, buffers) : params;
    run.beeps = beeper.count;
    // Focus is read after confirm, so a refused OK reports the control that received the focus.
    if (QWidget *f = d->focusWidget())
        run.focus = f->objectName();
    return run;
}

void Tick(QWidget *d, const char *name, bool on = true)
{
    // Does nothing when the box is missing, since Find has already failed the test.
    if (auto *c = Find<QCheckBox>(d, name))
        c->setChecked(on);
}

void Choose(QWidget *d, const char *name)
{
    if (auto *r = Find<QRadioButton>(d, name))
        r->setChecked(true);
}

void Type(QWidget *d, const char *name, const QString &text)
{
    if (auto *b = Find<QLineEdit>(d, name))
        b->setText(text);
}

// ---------------------------------------------------------------------------------------
// Every dialog gives back an unchanged line exactly, with every letter in its place.

struct Line {
    int code;
    const char16_t *params;
};

// One or more lines per dialog code, including unusual forms such as an extra empty field
// ("*.*|ziel||"), a condition starting with a quote and "¶" in output text. Each must come back
// exactly as it is.
const Line kRoundTrips[] = {
    {Cmd::GeheZu, u"Start|[x]>1|F"},
    {Cmd::GeheZu, u"Start|[x]>1|FTISV'5'"},
    {Cmd::Aufruf, u"Unter|Wirklich?|J"},
    {Cmd::Aufruf, u"Unter|datei.txt|E"},
    {Cmd::Wenn, u"\"[a]=x|"},
    {Cmd::Wenn, u"[a]=1|FT"},
    {Cmd::Sonst, u"[a]=1|"},
    {Cmd::Sonst, u"[a]>2|IV'3'"},
    {Cmd::Setze, u"Zaehler=[Zaehler]+1|"},
    {Cmd::Setze, u"x=a b|ULABRPFCOTX"},
    {Cmd::DateiKopieren, u"a.txt|b.txt|ASMRUHD'01.01.2020'T'Kopiere...'P'50'"},
    {Cmd::DateiKopieren, u"*.*|ziel||"},
    {Cmd::Warte, u"E"},
    {Cmd::Warte, u"P'5'"},
    {Cmd::Warte, u"Q'6'K'116'"},
    {Cmd::Warte, u"Q'-1'Y"},
    {Cmd::Warte, u"A'\"[a]=1'T'12:00'D'01.01.2027'LC'Editor'"},
    {Cmd::Soundeffekt, u"|B"},
    {Cmd::Soundeffekt, u"|B'Q'WP"},
    {Cmd::Soundeffekt, u"ding.wav|FSWP"},
    {Cmd::Marke, u"Start"},
    {Cmd::Ausgabe, u"Ausgabetext|R"},
    {Cmd::Ausgabe, u"Hallo¶Welt|W'45'LFUKRS'12'ZBTX'10'Y'20'N'Arial'C'4'"},
    {Cmd::Drucke, u"Text|AW'0'LFUKRS'12'ZBTX'1'Y'2'N'Arial'PEC'4'"},
    {Cmd::AnzeigeElement, u"OK|I'B1'GX'1'Y'2'W'30'H'10'ZDCUA?'Tipp'"},
    {Cmd::AnzeigeElement, u"|I'E1'Q'2'TROMSNE'20'F'4'"},
    {Cmd::AnzeigeElement, u"Hallo|I'L1'Q'1'LJF'2'"},
    {Cmd::AnzeigeElement, u"An|KVF'1'"},
    {Cmd::AnzeigeElement, u"bild.bmp|BJ"},
    {Cmd::AnzeigeElement, u"Wahl|PV"},
    {Cmd::Anzeigefenster, u"Fenstertitel|C"},
    {Cmd::Anzeigefenster,
     u"Titel|DUMLTW'100'H'80'ZX'1'Y'2'P'bild.bmp'B'1'R'2'I'icon.ico'G'W1'KVOJANSECFQ"},
};

TEST(CommandDialogs, OkWithoutChangeGivesTheSameLine)
{
    // Every line, confirmed unchanged, is accepted with the same text and no beep.
    for (const Line &l : kRoundTrips) {
        const QString params = QString::fromUtf16(l.params);
        const Outcome run = EditLine(l.code, params);
        EXPECT_TRUE(run.accepted) << l.code << " " << params.toStdString();
        EXPECT_EQ(run.result, params) << l.code;
        EXPECT_EQ(run.beeps, 0) << l.code;
    }
}

TEST(CommandDialogs, HandlesItsCodesOnly)
{
    // Walks every command code from 0 to Cmd::Last and checks that exactly these 13 codes report
    // their own dialog.
    for (int code = 0; code <= Cmd::Last; ++code) {
        const bool own = code == Cmd::GeheZu || code == Cmd::Aufruf || code == Cmd::Wenn || code == Cmd::Sonst ||
                         code == Cmd::Setze || code == Cmd::DateiKopieren || code == Cmd::Warte ||
                         code == Cmd::Soundeffekt || code == Cmd::Marke || code == Cmd::Drucke ||
                         code == Cmd::Ausgabe || code == Cmd::AnzeigeElement || code == Cmd::Anzeigefenster;
        EXPECT_EQ(HasCommandDialog(code), own) << code;
    }
    QString params = QStringLiteral("x|N");
    ScriptedHost host;
    CountingBeeper beeper;
    // Cmd::Starte has no dialog here, so the call returns false and params keeps "x|N".
    EXPECT_FALSE(EditLineWithCommandDialog(nullptr, Cmd::Starte, params, Script(), host, beeper));
    EXPECT_EQ(params, QStringLiteral("x|N"));
}

TEST(CommandDialogs, CaptionsByCommand)
{
    const std::pair<int, const char16_t *> captions[] = {
        {Cmd::Wenn, u"Block, wenn Bedingung..."},
        {Cmd::Sonst, u"Block, wenn Bedingung..."},
        {Cmd::GeheZu, u"Sprung, wenn Bedingung..."},
        {Cmd::Aufruf, u"Unterprogramm-Aufruf, wenn Bedingung..."},
        {Cmd::Setze, u"Variable setzen"},
        {Cmd::DateiKopieren, u"Datei(en) kopieren"},
        {Cmd::Warte, u"Warten, bis..."},
        {Cmd::Soundeffekt, u"Soundeffekt"},
        {Cmd::Marke, u"Marke hinzufügen"},
        {Cmd::Ausgabe, u"Textausgabe"},
        {Cmd::Drucke, u"Text drucken"},
        {Cmd::AnzeigeElement, u"Anzeige-Element erstellen"},
        {Cmd::Anzeigefenster, u"Fenster anzeigen"},
    };
    ScriptedHost host;
    CountingBeeper beeper;
    for (const auto &[code, caption] : captions) {
        // Each dialog opens on its command's default parameters.
        EditBuffers b = SplitForCommandDialog(code, GetCommandInfo(code).DefaultParams);
        auto d = CreateCommandDialog(code, b, emptyScript(), host, beeper);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf16(caption)) << code;
        // The help topic is 1000 plus the command code, e.g. 1000 + Cmd::Setze.
        EXPECT_EQ(d->property("helpTopic").toInt(), 1000 + code);
    }
}

// ---------------------------------------------------------------------------------------
// F_EditIf

TEST(EditIf, GeheZuShowsLabelConditionAndUnwahr)
{
    // The two Marke lines fill the label list, so it offers exactly 2 entries.
    const Script script = MakeScript({{Cmd::Marke, QStringLiteral("Start"), 0}, {Cmd::Marke, QStringLiteral("Ende"), 0}});
    ScriptedHost host;
    CountingBeeper beeper;
    EditBuffers b = SplitForCommandDialog(Cmd::GeheZu, QStringLiteral("Start|[x]>1|F"));
    auto d = CreateCommandDialog(Cmd::GeheZu, b, script, host, beeper);
    auto *label = Find<QComboBox>(d.get(), "Co_Label");
    EXPECT_EQ(label->count(), 2);
    EXPECT_EQ(label->currentText(), QStringLiteral("Start"));
    EXPECT_EQ(Find<QLineEdit>(d.get(), "Text1")->text(), QStringLiteral("[x]>1"));
    // F is shown as "Unwahr"; without a type letter the condition type falls back to "Ausdruck".
    EXPECT_TRUE(Find<QRadioButton>(d.get(), "O_Unwahr")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(d.get(), "O_Ausdruck")->isChecked());
    // The frame title is the caption without its trailing dots.
    EXPECT_EQ(Find<QGroupBox>(d.get(), "Fr_Block")->title(), QStringLiteral("Sprung, wenn Bedingung"));
    // Background boxes only while "im Hintergrund" is ticked.
    d->show();
    // The dialog was shown above, so isVisible reflects the dialog's own rules and not merely a
    // hidden parent.
    EXPECT_FALSE(Find<QCheckBox>(d.get(), "C_Staendig")->isVisible());
    Tick(d.get(), "C_Hintergrund");
    EXPECT_TRUE(Find<QCheckBox>(d.get(), "C_Staendig")->isVisible());
    EXPECT_TRUE(Find<QLineEdit>(d.get(), "T_Intervall")->isVisible());

    // The untouched prompt of a new line shows an empty label.
    EditBuffers fresh = SplitForCommandDialog(Cmd::Aufruf, GetCommandInfo(Cmd::Aufruf).DefaultParams);
    // The default parameters of Aufruf contain only a prompt; the dialog shows an empty label
    // instead of that prompt.
    auto call = CreateCommandDialog(Cmd::Aufruf, fresh, script, host, beeper);
    EXPECT_EQ(Find<QComboBox>(call.get(), "Co_Label")->currentText(), QString());
}

TEST(EditIf, ControlsFollowTheTypeAndCommand)
{
    ScriptedHost host;
    CountingBeeper beeper;
    // Wenn takes only a condition, so background and label controls are hidden.
    EditBuffers b = SplitForCommandDialog(Cmd::Wenn, QStringLiteral("x|"));
    auto d = CreateCommandDialog(Cmd::Wenn, b, emptyScript(), host, beeper);
    d->show();
    // "Wenn" has no background check and no label.
    EXPECT_FALSE(Find<QCheckBox>(d.get(), "C_Hintergrund")->isVisible());
    EXPECT_FALSE(Find<QComboBox>(d.get(), "Co_Label")->isVisible());
    auto *textLabel = Find<QLabel>(d.get(), "L_Text");
    auto *compare = Find<QCheckBox>(d.get(), "C_Textvergleich");
    // Each condition type relabels the text box. The text-compare box is offered only for a plain
    // expression.
    const std::pair<const char *, const char16_t *> labels[] = {
        {"O_Ja", u"Abfragetext:"}, {"O_Nein", u"Abfragetext:"}, {"O_Datei", u"Dateiname:"},
        {"O_Leer", u"Ausdruck:"},  {"O_Ausdruck", u"Ausdruck:"}};
    for (const auto &[button, text] : labels) {
        Choose(d.get(), button);
        EXPECT_EQ(textLabel->text(), QString::fromUtf16(text)) << button;
        EXPECT_EQ(compare->isVisible(), QByteArray(button) == "O_Ausdruck") << button;
    }
    // The & before J marks the mnemonic key; the quotes are part of the shown text.
    EXPECT_EQ(Find<QRadioButton>(d.get(), "O_Ja")->text(), QStringLiteral("\"&Ja\""));
}

TEST(EditIf, WritesOptionsInOrder)
{
    struct Case {
        const char *name;
        std::function<void(QWidget *)> change;
        const char16_t *expected;
    };
    const Case cases[] = {
        {"interval 1 gives no V", [](QWidget *d) { Tick(d, "C_Hintergrund"); }, u"Start|[x]>1|I"},
        {"interval 5", [](QWidget *d) { Tick(d, "C_Hintergrund"); Type(d, "T_Intervall", "5"); }, u"Start|[x]>1|IV'5'"},
        {"always",
         [](QWidget *d) {
             Tick(d, "C_Hintergrund");
             Tick(d, "C_Staendig");
             Type(d, "T_Intervall", "5");
         },
         u"Start|[x]>1|ISV'5'"},
        {"empty interval", [](QWidget *d) { Tick(d, "C_Hintergrund"); Type(d, "T_Intervall", ""); }, u"Start|[x]>1|I"},
        {"Unwahr and Ja", [](QWidget *d) { Choose(d, "O_Unwahr"); Choose(d, "O_Ja"); }, u"Start|[x]>1|FJ"},
        {"file", [](QWidget *d) { Choose(d, "O_Datei"); }, u"Start|[x]>1|E"},
        {"text compare", [](QWidget *d) { Tick(d, "C_Textvergleich"); }, u"Start|\"[x]>1|"},
        {"other label",
         [](QWidget *d) { Find<QComboBox>(d, "Co_Label")->setEditText(QStringLiteral("Ende")); }, u"Ende|[x]>1|"},
    };
    for (const Case &c : cases) {
        // All cases start from "Start|[x]>1|" with no options, so each result shows only what its
        // change wrote.
        const Outcome run = EditLine(Cmd::GeheZu, QStringLiteral("Start|[x]>1|"), c.change);
        EXPECT_EQ(run.result, QString::fromUtf16(c.expected)) << c.name;
    }
    // "Wenn" never writes I, even when the line had it.
    EXPECT_EQ(EditLine(Cmd::Wenn, QStringLiteral("[a]|I")).result, QStringLiteral("[a]|"));
}

TEST(EditIf, ALineWithoutBarKeepsItsLabel)
{
    // The run reads "GeheZu Start" as a jump to Start: the label must stay a label.
    EXPECT_EQ(EditLine(Cmd::GeheZu, QStringLiteral("Start")).result, QStringLiteral("Start||"));
    // A one-field line gets two bars appended so that all three fields exist: "Start" → "Start||",
    // "a.txt" → "a.txt||".
    EXPECT_EQ(EditLine(Cmd::DateiKopieren, QStringLiteral("a.txt")).result, QStringLiteral("a.txt||"));
}

// ---------------------------------------------------------------------------------------
// The other dialogs: what the controls write

TEST(CommandDialogs, ControlsWriteTheirLetters)
{
    struct Case {
        int code;
        const char16_t *params;
        std::function<void(QWidget *)> change;
        const char16_t *expected;
    };
    // Setze trims blanks and removes one pair of brackets, so " [Name] " → "Name".
    const Case cases[] = {
        // Setze: one pair of brackets goes, blanks around the name too.
        {Cmd::Setze, u"x=1|", [](QWidget *d) { Find<QComboBox>(d, "Co_Variable")->setEditText(" [Name] "); },
         u"Name=1|"},
        {Cmd::Setze, u"x=1|",
         [](QWidget *d) {
             // Ticking every action box gives the letters in a fixed order, ULABRPFCOTX, whatever
             // order the boxes come in.
             for (QCheckBox *c : Find<QGroupBox>(d, "Fr_Aktion")->findChildren<QCheckBox *>())
                 c->setChecked(true);
         },
         u"x=1|ULABRPFCOTX"},
        {Cmd::DateiKopieren, u"a|b|",
         [](QWidget *d) {
             // Copy options come out as A, S, M, R, U, H, then the valued ones D'…', T'…', P'…'.
             // The percent value may be a placeholder such as "[p]".
             for (const char *n : {"C_Veraendert", "C_NichtUeberschreiben", "C_Verschieben", "C_Unterverzeichnisse",
                                   "C_Status", "C_Versteckt", "C_Datum", "C_Statustext", "C_Prozent"})
                 Tick(d, n);
             Type(d, "T_Datum", "01.02.2025");
             Type(d, "T_Statustext", "Bitte warten");
             Type(d, "T_Prozent", "[p]");
         },
         u"a|b|ASMRUHD'01.02.2025'T'Bitte warten'P'[p]'"},
        {Cmd::Warte, u"E", [](QWidget *d) { Choose(d, "O_Pause"); Type(d, "T_Sekunden", "5"); }, u"P'5'"},
        {Cmd::Warte, u"E",
         [](QWidget *d) {
             // The shift box gives Q'1', and "any key" adds Y.
             Choose(d, "O_Taste");
             Tick(d, "C_Umschalt");
             Tick(d, "C_BeliebigeTaste");
         },
         u"Q'1'Y"},
        {Cmd::Warte, u"E",
         [](QWidget *d) {
             // The event fields are written as A, T, D, L, C in that order, not in the order they
             // were filled. Text compare puts a quote inside A'…'.
             Choose(d, "O_Ereignis");
             Type(d, "T_Fenster", "Editor");
             Tick(d, "C_KeinFenster");
             Type(d, "T_Datum", "1.1.2030");
             Type(d, "T_Zeit", "12:00");
             Type(d, "T_Ausdruck", "[a]=b");
             Tick(d, "C_Textvergleich");
         },
         u"A'\"[a]=b'T'12:00'D'1.1.2030'LC'Editor'"},
        {Cmd::Warte, u"E",
         [](QWidget *d) {
             // "Any modifier" writes Q'-1' in place of a modifier number.
             Choose(d, "O_Taste");
             Tick(d, "C_BeliebigeUmschalttaste");
             Tick(d, "C_BeliebigeTaste");
         },
         u"Q'-1'Y"},
        {Cmd::Soundeffekt, u"|B", [](QWidget *d) { Find<QComboBox>(d, "Co_Beep")->setCurrentIndex(4); }, u"|B'Q'"},
        {Cmd::Soundeffekt, u"|B", [](QWidget *d) { Find<QComboBox>(d, "Co_Beep")->setCurrentIndex(1); }, u"|B'A'"},
        {Cmd::Soundeffekt, u"|B",
         [](QWidget *d) {
             // File, repeat and wait write F, S and W after the file name.
             Choose(d, "O_Datei");
             Type(d, "T_Datei", "ding.wav");
             Tick(d, "C_Wiederholen");
             Tick(d, "C_Warten");
         },
         u"ding.wav|FSW"},
        // The beep forgets the file.
        {Cmd::Soundeffekt, u"ding.wav|F", [](QWidget *d) { Choose(d, "O_Beep"); }, u"|B"},
        {Cmd::Soundeffekt, u"|B", [](QWidget *d) { Choose(d, "O_Datei"); Tick(d, "C_Stoppen"); }, u"|FP"},
        {Cmd::Marke, u"Marke", [](QWidget *d) { Type(d, "T_Marke", "Anzeige_Klick"); }, u"Anzeige_Klick"},
        // The preset angle writes nothing; any other value is written.
        {Cmd::Ausgabe, u"x|", [](QWidget *d) { Tick(d, "C_Fett"); }, u"x|F"},
        {Cmd::Ausgabe, u"x|", [](QWidget *d) { Type(d, "T_Winkel", "90"); }, u"x|W'90'"},
        {Cmd::Ausgabe, u"x|",
         [](QWidget *d) { Find<QPlainTextEdit>(d, "T_Text")->setPlainText("a\nb"); }, u"a¶b|"},
        {Cmd::Ausgabe, u"x|", [](QWidget *d) { Tick(d, "C_Farbe"); Type(d, "T_Farbe", "12"); }, u"x|C'12'"},
        // A colour in the box without the tick is not written.
        {Cmd::Ausgabe, u"x|", [](QWidget *d) { Type(d, "T_Farbe", "12"); }, u"x|"},
        // D and C only for the plain button; S only with M.
        {Cmd::AnzeigeElement, u"OK|DC", [](QWidget *d) { Choose(d, "O_Schalter"); }, u"OK|K"},
        {Cmd::AnzeigeElement, u"|TMS", [](QWidget *d) { Tick(d, "C_Mehrzeilig", false); }, u"|T"},
        {Cmd::AnzeigeElement, u"x|",
         [](QWidget *d) {
             // The ID comes first, then the alignment index Q'2', then L for the label type.
             Choose(d, "O_Bezeichner");
             Find<QComboBox>(d, "Co_Ausrichtung")->setCurrentIndex(2);
             Find<QComboBox>(d, "Co_ID")->setEditText("Info");
         },
         u"x|I'Info'Q'2'L"},
        {Cmd::Anzeigefenster, u"T|", [](QWidget *d) { Tick(d, "C_Modal"); Tick(d, "C_Drucken"); }, u"T|DQ"},
    };
    for (const Case &c : cases) {
        // Every case must be accepted and give exactly the expected line.
        const Outcome run = EditLine(c.code, QString::fromUtf16(c.params), c.change);
        EXPECT_TRUE(run.accepted) << c.code << " " << QString::fromUtf16(c.expected).toStdString();
        EXPECT_EQ(run.result, QString::fromUtf16(c.expected)) << c.code;
    }
}

TEST(CommandDialogs, IncompleteInputIsRefusedWithABeep)
{
    struct Case {
        int code;
        const char16_t *params;
        std::function<void(QWidget *)> change;
        const char *focus;
    };
    // Each case leaves a needed value empty. OK is then refused with one beep and the focus goes
    // to the box to fill: a ticked box with empty text, a chosen type without its value, "[]"
    // which is empty once the brackets go, a blank label, a label with a leading backtick, or a
    // blank label combo.
    const Case cases[] = {
        {Cmd::DateiKopieren, u"a|b|", [](QWidget *d) { Tick(d, "C_Statustext"); }, "T_Statustext"},
        {Cmd::DateiKopieren, u"a|b|", [](QWidget *d) { Tick(d, "C_Datum"); }, "T_Datum"},
        {Cmd::DateiKopieren, u"a|b|P'5'", [](QWidget *d) { Type(d, "T_Prozent", ""); }, "T_Prozent"},
        {Cmd::Warte, u"E", [](QWidget *d) { Choose(d, "O_Pause"); }, "T_Sekunden"},
        {Cmd::Warte, u"E", [](QWidget *d) { Choose(d, "O_Ereignis"); }, "T_Ausdruck"},
        {Cmd::Warte, u"E", [](QWidget *d) { Choose(d, "O_Taste"); }, "T_Taste"},
        {Cmd::Soundeffekt, u"|B", [](QWidget *d) { Choose(d, "O_Datei"); }, "T_Datei"},
        {Cmd::Ausgabe, u"x|", [](QWidget *d) { Tick(d, "C_Farbe"); }, "T_Farbe"},
        {Cmd::Setze, u"x=1|", [](QWidget *d) { Find<QComboBox>(d, "Co_Variable")->setEditText("[]"); },
         "Co_Variable"},
        {Cmd::Marke, u"Start", [](QWidget *d) { Type(d, "T_Marke", "  "); }, "T_Marke"},
        {Cmd::Aufruf, u"`Marke||", {}, "Co_Label"},
        {Cmd::GeheZu, u"Start|x|", [](QWidget *d) { Find<QComboBox>(d, "Co_Label")->setEditText(" "); }, "Co_Label"},
    };
    for (const Case &c : cases) {
        const QString params = QString::fromUtf16(c.params);
        const Outcome run = EditLine(c.code, params, c.change);
        EXPECT_FALSE(run.accepted) << c.focus;
        EXPECT_EQ(run.beeps, 1) << c.focus;
        // The focus check proves the user is taken straight to the missing value.
        EXPECT_EQ(run.focus, QLatin1String(c.focus));
    }
}

TEST(CommandDialogs, CancelLeavesTheLine)
{
    // Escape on every dialog, after a change: the line stays as it was ("Datei kopieren" too).
    for (const Line &l : kRoundTrips) {
        QString params = QString::fromUtf16(l.params);
        const QString before = params;
        // A zero timer fires once the dialog's modal loop runs inside EditLineWithCommandDialog.
        // It flips every check box and presses Escape.
        QTimer::singleShot(0, [] {
            QWidget *d = QApplication::activeModalWidget();
            ASSERT_NE(d, nullptr);
            for (QCheckBox *c : d->findChildren<QCheckBox *>())
                c->setChecked(!c->isChecked());
            QTest::keyClick(d, Qt::Key_Escape);
        });
        ScriptedHost host;
        CountingBeeper beeper;
        // Escape makes the call return false and leaves params as it was, despite the flipped
        // boxes.
        EXPECT_FALSE(EditLineWithCommandDialog(nullptr, l.code, params, Script(), host, beeper));
        EXPECT_EQ(params, before) << l.code;
    }
}

TEST(CommandDialogs, EnterInAOneLineBoxIsOk)
{
    QString params = QStringLiteral("a|b|");
    QTimer::singleShot(0, [] {
        QWidget *d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        auto *source = d->findChild<QLineEdit *>(QStringLiteral("T_Quelle"));
        // The source box has the focus as the dialog opens.
        EXPECT_EQ(d->focusWidget(), source);
        QTest::keyClicks(source, QStringLiteral("neu"));
        // Return in a one-line box confirms the dialog. The typed "neu" replaced the old "a",
        // giving "neu|b|".
        QTest::keyClick(source, Qt::Key_Return);
    });
    ScriptedHost host;
    CountingBeeper beeper;
    EXPECT_TRUE(EditLineWithCommandDialog(nullptr, Cmd::DateiKopieren, params, Script(), host, beeper));
    EXPECT_EQ(params, QStringLiteral("neu|b|"));
}

TEST(CommandDialogs, BoxesKeepSeparatorsOutAlsoOnPaste)
{
    ScriptedHost host;
    CountingBeeper beeper;
    EditBuffers b = SplitForCommandDialog(Cmd::DateiKopieren, QStringLiteral("|b|"));
    auto d = CreateCommandDialog(Cmd::DateiKopieren, b, emptyScript(), host, beeper);
    d->show();
    auto *source = Find<QLineEdit>(d.get(), "T_Quelle");
    // The bar and the apostrophe are dropped as they are typed: "a|b'c" → "abc".
    QTest::keyClicks(source, QStringLiteral("a|b'c"));
    EXPECT_EQ(source->text(), QStringLiteral("abc"));
    QApplication::clipboard()->setText(QStringLiteral("x'|y"));
    auto *status = Find<QLineEdit>(d.get(), "T_Statustext");
    status->setFocus();
    // Pasting is filtered as well: "x'|y" → "xy".
    status->paste();
    EXPECT_EQ(status->text(), QStringLiteral("xy"));
}

TEST(CommandDialogs, F8PutsBracketsAroundTheCursorF6ChoosesAPlaceholder)
{
    const Script script = MakeScript({{Cmd::Setze, QStringLiteral("zahl=1|"), 0}});
    ScriptedHost host;
    CountingBeeper beeper;
    EditBuffers b = SplitForCommandDialog(Cmd::Wenn, QStringLiteral("ab|"));
    auto d = CreateCommandDialog(Cmd::Wenn, b, script, host, beeper);
    d->show();
    auto *text = Find<QLineEdit>(d.get(), "Text1");
    text->setFocus();
    // With the cursor between a and b, F8 inserts "[]" and leaves the cursor inside: "a[]b",
    // cursor at 2.
    text->setCursorPosition(1);
    QTest::keyClick(text, Qt::Key_F8);
    EXPECT_EQ(text->text(), QStringLiteral("a[]b"));
    EXPECT_EQ(text->cursorPosition(), 2);
    // F6 from another control still fills the main box.
    auto *compare = Find<QCheckBox>(d.get(), "C_Textvergleich");
    // The focus is moved to the check box to show that F6 still targets the main text box.
    compare->setFocus();
    QTimer::singleShot(0, [] {
        QWidget *s = QApplication::activeModalWidget();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->objectName(), QStringLiteral("F_SelVar"));
        // F_SelVar offers the script's variable "zahl" (from the Setze line). Einsetzen puts
        // "[zahl]" at position 2 of the main box.
        QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("B_Einsetzen")), Qt::LeftButton);
    });
    QTest::keyClick(compare, Qt::Key_F6);
    // At the cursor, which F8 left between the brackets.
    EXPECT_EQ(text->text(), QStringLiteral("a[[zahl]]b"));
    // The "&V" button does the same.
    auto *v = Find<QPushButton>(d.get(), "B_Variable");
    EXPECT_EQ(v->toolTip(), QStringLiteral("Platzhalter wählen"));
    QTimer::singleShot(0, [] {
        QWidget *s = QApplication::activeModalWidget();
        ASSERT_NE(s, nullptr);
        // Escape on the chooser opened by B_Variable inserts nothing, so the text stays
        // "a[[zahl]]b".
        QTest::keyClick(s, Qt::Key_Escape);
    });
    v->click();
    EXPECT_EQ(text->text(), QStringLiteral("a[[zahl]]b"));
}

// Tab walks the controls as they are read: frames together, rows from the left, OK and Cancel
// at the end.
TEST(CommandDialogs, TabOrderFollowsTheLayout)
{
    // Starts after B_Abbruch and follows the focus chain, keeping visible named controls that take
    // tab focus, until B_Abbruch comes round again. The 500-step cap ends the walk if the chain
    // never returns there.
    auto chain = [](int code, const QString &params) {
        ScriptedHost host;
        CountingBeeper beeper;
        EditBuffers b = SplitForCommandDialog(code, params);
        auto d = CreateCommandDialog(code, b, emptyScript(), host, beeper);
        d->show();
        QStringList order;
        QWidget *w = d->findChild<QWidget *>(QStringLiteral("B_Abbruch"))->nextInFocusChain();
        for (int i = 0; i < 500 && w; ++i) {
            if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() && w->isVisible())
                order << w->objectName();
            if (w->objectName() == QStringLiteral("B_Abbruch"))
                break;
            w = w->nextInFocusChain();
        }
        return order;
    };
    // The hidden background controls (C_Staendig, T_Intervall) are left out because they are not
    // visible.
    EXPECT_EQ(chain(Cmd::GeheZu, QStringLiteral("Start|x|")),
              QStringList({"O_Ausdruck", "O_Ja", "O_Nein", "O_Datei", "O_Leer", "O_Wahr", "O_Unwahr", "C_Hintergrund",
                           "Text1", "B_Variable", "C_Textvergleich", "Co_Label", "B_OK", "B_Abbruch"}));
    EXPECT_EQ(chain(Cmd::DateiKopieren, QStringLiteral("a|b|")),
              QStringList({"T_Quelle", "B_Variable", "T_Ziel", "C_Veraendert", "C_NichtUeberschreiben",
                           "C_Verschieben", "C_Unterverzeichnisse", "C_Status", "C_Versteckt", "C_Datum", "T_Datum",
                           "C_Statustext", "T_Statustext", "C_Prozent", "T_Prozent", "B_OK", "B_Abbruch"}));
    const QStringList sound = chain(Cmd::Soundeffekt, QStringLiteral("|B"));
    // Only the tail is compared: the test button comes last before OK and Cancel.
    EXPECT_EQ(sound.mid(sound.size() - 3), QStringList({"B_Test", "B_OK", "B_Abbruch"}));
}

TEST(EditSleep, KeyBoxTakesTheKeyAndItsModifiers)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char16_t *expected;
    };
    // Keys are stored as numbers with a modifier value: F5 → 116 with Ctrl+Alt → 6; A → 65 with
    // Shift → 1; Return → 13 with none → 0.
    const Case cases[] = {
        {Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier, u"Q'6'K'116'"},
        {Qt::Key_A, Qt::ShiftModifier, u"Q'1'K'65'"},
        {Qt::Key_Return, Qt::NoModifier, u"Q'0'K'13'"},
    };
    for (const Case &c : cases) {
        const Outcome run = EditLine(Cmd::Warte, QStringLiteral("E"), [&c](QWidget *d) {
            auto *box = Find<QLineEdit>(d, "T_Taste");
            // The key box is read-only and takes the key press itself. Pressing a key there also
            // selects "Taste".
            EXPECT_TRUE(box->isReadOnly());
            QTest::keyClick(box, c.key, c.modifiers);
            EXPECT_TRUE(Find<QRadioButton>(d, "O_Taste")->isChecked());
        });
        EXPECT_EQ(run.result, QString::fromUtf16(c.expected));
    }
}

TEST(EditSound, TestButtonWithoutARunDoesNothingSearchFillsTheFile)
{
    ScriptedHost host;
    host.queueChoice(QStringLiteral("/tmp/klang.wav"));
    CountingBeeper beeper;
    EditBuffers b = SplitForCommandDialog(Cmd::Soundeffekt, QStringLiteral("|B"));
    auto d = CreateCommandDialog(Cmd::Soundeffekt, b, emptyScript(), host, beeper);
    // Test with no run going shows nothing on the host. Search shows one file dialog whose queued
    // answer fills the file and selects "Datei".
    Find<QPushButton>(d.get(), "B_Test")->click();
    Find<QPushButton>(d.get(), "B_Suchen")->click();
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].kind, QStringLiteral("file"));
    EXPECT_TRUE(Find<QRadioButton>(d.get(), "O_Datei")->isChecked());
    d->confirm();
    EXPECT_EQ(JoinCommandBuffers(Cmd::Soundeffekt, b), QStringLiteral("/tmp/klang.wav|F"));
}

TEST(EditLabel, ListsOfferCalledContextAndStandardNames)
{
    // The script mixes jumps, calls, a label and event-raising lines: element, list, menu, status
    // and taskbar lines.
    const Script script = MakeScript({
        {Cmd::GeheZu, QStringLiteral("Weiter|"), 0},
        {Cmd::Aufruf, QStringLiteral("Unter|[a]=1|"), 0},
        {Cmd::Aufruf, QStringLiteral("unter|"), 0},
        {Cmd::GeheZu, QStringLiteral("Da|"), 0},
        {Cmd::GeheZu, QStringLiteral("`Marke||"), 0},
        {Cmd::Marke, QStringLiteral("Da"), 0},
        {Cmd::AnzeigeElement, QStringLiteral("OK|I'Knopf'"), 0},
        {Cmd::AnzeigeListe, QStringLiteral("a|I'Liste'"), 0},
        {Cmd::AnzeigeMenue, QStringLiteral("1|&Datei|MDatei|"), 0},
        {Cmd::Status, QStringLiteral("x|"), 0},
        {Cmd::TaskleistenSymbol, QStringLiteral("x|"), 0},
        {Cmd::Marke, QStringLiteral("Anzeige_Element_Knopf"), 0},
    });
    // Labels that are jumped to or called but have no Marke line come back sorted. "unter" merges
    // with "Unter", "Da" has its line, and the backtick form is left out.
    EXPECT_EQ(CalledLabelsWithoutLine(script), QStringList({"Unter", "Weiter"}));
    const QStringList context = ContextEventLabels(script);
    // Anzeige_Element_Knopf already has a Marke line, so it is not offered again.
    EXPECT_FALSE(context.contains(QStringLiteral("Anzeige_Element_Knopf")));
    // Names are built from IDs and menu names, e.g. the list "Liste" → Anzeige_Liste_Liste.
    // Programm_Abbruch is offered although no line asks for it.
    for (const char *name : {"Anzeige_Liste_Liste", "Anzeige_Menü_MDatei", "Status_Abbruch", "Programm_Abbruch",
                             "Taskleiste_MaustasteLinks_Doppelklick"})
        EXPECT_TRUE(context.contains(QString::fromUtf8(name))) << name;
    EXPECT_FALSE(context.contains(QStringLiteral("DDE_Befehl")));

    // A click copies, a double-click confirms.
    ScriptedHost host;
    CountingBeeper beeper;
    EditBuffers b = SplitForCommandDialog(Cmd::Marke, QStringLiteral("Alt"));
    auto d = CreateCommandDialog(Cmd::Marke, b, script, host, beeper);
    d->show();
    EXPECT_EQ(Find<QLineEdit>(d.get(), "T_Marke")->text(), QStringLiteral("Alt"));
    auto *standard = Find<QListWidget>(d.get(), "L_Standard");
    // The standard list holds six names; item 1 is Anzeige_Doppelklick and item 5 is
    // Anzeige_Schließen.
    ASSERT_EQ(standard->count(), 6);
    const QRect second = standard->visualItemRect(standard->item(1));
    QTest::mouseClick(standard->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(Find<QLineEdit>(d.get(), "T_Marke")->text(), QStringLiteral("Anzeige_Doppelklick"));
    // A single click only copies the name into the box; the tag stays empty, so the dialog is
    // still open.
    EXPECT_EQ(d->tag(), QString());
    const QPoint last = standard->visualItemRect(standard->item(5)).center();
    QTest::mouseClick(standard->viewport(), Qt::LeftButton, {}, last);
    QTest::mouseDClick(standard->viewport(), Qt::LeftButton, {}, last);
    EXPECT_EQ(d->tag(), QStringLiteral("OK"));
    // The double-click confirms with tag OK and writes the chosen name into the buffer's body.
    EXPECT_EQ(b.body, QStringLiteral("Anzeige_Schließen"));

    // A new label shows the prompt text.
    EditBuffers empty;
    auto fresh = CreateCommandDialog(Cmd::Marke, empty, script, host, beeper);
    // Empty buffers show the prompt text for a new label.
    EXPECT_EQ(Find<QLineEdit>(fresh.get(), "T_Marke")->text(), QStringLiteral("Name der neuen Marke"));
}

TEST(EditBut, TypeShowsItsControlsAndIdsComeFromTheScript)
{
    const Script script = MakeScript({{Cmd::AnzeigeElement, QStringLiteral("a|I'OK'"), 0},
                                      {Cmd::AnzeigeElement, QStringLiteral("b|I'ok'T"), 0},
                                      {Cmd::AnzeigeElement, QStringLiteral("c|I'Name'"), 0}});
    // IDs come in script order, and "ok" counts as the same ID as "OK", so only the first spelling
    // is kept.
    EXPECT_EQ(ElementIds(script), QStringList({"OK", "Name"}));
    ScriptedHost host;
    CountingBeeper beeper;
    EditBuffers b = SplitForCommandDialog(Cmd::AnzeigeElement, QStringLiteral("x|"));
    auto d = CreateCommandDialog(Cmd::AnzeigeElement, b, script, host, beeper);
    d->show();
    EXPECT_EQ(Find<QComboBox>(d.get(), "Co_ID")->count(), 2);
    // Without a type letter the dialog starts on the plain button.
    EXPECT_TRUE(Find<QRadioButton>(d.get(), "O_Button")->isChecked());
    struct Shown {
        const char *type;
        QStringList visible;
        QStringList hidden;
    };
    // For each type, the listed controls must be visible or hidden.
    const Shown shown[] = {
        {"O_Button", {"C_Vorgabe", "C_Abbruch"}, {"C_Eingeschaltet", "T_Farbe", "C_Umrandet", "C_Zahl"}},
        {"O_Schalter", {"C_Eingeschaltet", "T_Farbe", "B_Farbe"}, {"C_Vorgabe", "C_Umrandet"}},
        {"O_Bild", {"C_Umrandet", "B_Bild"}, {"T_Farbe", "C_Vorgabe"}},
        {"O_Eingabefeld", {"C_Zahl", "C_NurLesen", "C_Mehrzeilig", "C_Markieren", "T_Laenge", "Co_Ausrichtung", "T_Farbe"},
         {"C_Schieber", "C_Umrandet"}},
        {"O_Bezeichner", {"C_Umrandet", "Co_Ausrichtung", "T_Farbe"}, {"C_Zahl", "C_Eingeschaltet"}},
        {"O_Optionsschalter", {"C_Eingeschaltet", "T_Farbe"}, {"Co_Ausrichtung", "C_Umrandet"}},
    };
    for (const Shown &s : shown) {
        Choose(d.get(), s.type);
        for (const QString &n : s.visible)
            EXPECT_TRUE(d->findChild<QWidget *>(n)->isVisible()) << s.type << " " << n.toStdString();
        for (const QString &n : s.hidden)
            EXPECT_FALSE(d->findChild<QWidget *>(n)->isVisible()) << s.type << " " << n.toStdString();
    }
    Choose(d.get(), "O_Bild");
    EXPECT_EQ(Find<QLabel>(d.get(), "L_Text")->text(), QStringLiteral("Bi&ld:"));
    Choose(d.get(), "O_Eingabefeld");
    Tick(d.get(), "C_Mehrzeilig");
    // The slider box appears only once an input field is multi-line.
    EXPECT_TRUE(Find<QCheckBox>(d.get(), "C_Schieber")->isVisible());
}

// "Ein&geschaltet" sits on the row of "O&ptionsschalter" for that type and goes back to the
// side column for a switch; either way it is the one box behind V.
TEST(EditBut, OnBoxSitsOnTheOptionRowAndWritesV)
{
    ScriptedHost host;
    CountingBeeper beeper;
    // The line has type P with V set, so the on box starts ticked.
    EditBuffers b = SplitForCommandDialog(Cmd::AnzeigeElement, QStringLiteral("Wahl|I'W1'PV"));
    auto d = CreateCommandDialog(Cmd::AnzeigeElement, b, emptyScript(), host, beeper);
    d->show();
    auto *on = Find<QCheckBox>(d.get(), "C_Eingeschaltet");
    auto *option = Find<QRadioButton>(d.get(), "O_Optionsschalter");
    auto *onSwitch = Find<QRadioButton>(d.get(), "O_Schalter");
    auto centreY = [&](QWidget *w) { return w->mapTo(d.get(), w->rect().center()).y(); };
    auto left = [&](QWidget *w) { return w->mapTo(d.get(), QPoint(0, 0)).x(); };
    auto settle = [&] {
        d->layout()->activate();
        QApplication::processEvents();
    };
    settle();
    EXPECT_TRUE(on->isChecked());
    EXPECT_TRUE(on->isVisible());
    // A centre within 3 px means the same row. The box starts right of the option button's text,
    // less 4 px of slack.
    EXPECT_LE(std::abs(centreY(on) - centreY(option)), 3);
    EXPECT_GT(left(on), left(option) + option->sizeHint().width() - 4);

    Choose(d.get(), "O_Schalter");
    settle();
    EXPECT_TRUE(on->isVisible());
    // For a switch the box leaves that row and sits to the right of the switch button.
    EXPECT_GT(std::abs(centreY(on) - centreY(option)), 3);
    EXPECT_GT(left(on), left(onSwitch) + onSwitch->sizeHint().width());
    Choose(d.get(), "O_Optionsschalter");
    settle();
    EXPECT_LE(std::abs(centreY(on) - centreY(option)), 3);

    // Unticking drops V; ticking it on a line without V adds it at the end.
    Tick(d.get(), "C_Eingeschaltet", false);
    d->confirm();
    EXPECT_EQ(JoinCommandBuffers(Cmd::AnzeigeElement, b), QStringLiteral("Wahl|I'W1'P"));
    EXPECT_EQ(EditLine(Cmd::AnzeigeElement, QStringLiteral("Wahl|P"),
                       [](QWidget *w) { Tick(w, "C_Eingeschaltet"); })
                  .result,
              QStringLiteral("Wahl|PV"));
}

TEST(EditAnzeige, HorizontalOnlyWithGradientColoursThroughThePicker)
{
    ScriptedHost host;
    CountingBeeper beeper;
    EditBuffers b = SplitForCommandDialog(Cmd::Anzeigefenster, QStringLiteral("T|B'3'"));
    auto d = CreateCommandDialog(Cmd::Anzeigefenster, b, emptyScript(), host, beeper);
    d->show();
    auto *horizontal = Find<QCheckBox>(d.get(), "C_Horizontal");
    // The horizontal box is disabled until a gradient is ticked.
    EXPECT_FALSE(horizontal->isEnabled());
    Tick(d.get(), "C_Farbverlauf");
    EXPECT_TRUE(horizontal->isEnabled());
    QTimer::singleShot(0, [] {
        QWidget *p = QApplication::activeModalWidget();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->objectName(), QStringLiteral("F_SelColor"));
        QWidget *bars = p->findChild<QWidget *>(QStringLiteral("P_Farben"));
        // The picker opens on the field's "3"; Down moves to 4 and Return confirms it into the
        // box.
        QTest::keyClick(bars, Qt::Key_Down);
        QTest::keyClick(bars, Qt::Key_Return);
    });
    Find<QPushButton>(d.get(), "B_Hintergrund")->click();
    EXPECT_EQ(Find<QLineEdit>(d.get(), "T_Hintergrund")->text(), QStringLiteral("4"));
}

// The main window sends these codes to their own dialogs; Cancel leaves the line and the
// modified state alone (for "Datei kopieren" too).
TEST(CommandDialogs, MainWindowEditsThroughThem)
{
    QTemporaryDir dir;
    // Settings and registry go to the temporary folder, so the test leaves the user's files alone.
    test::EnvGuard config("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")));
    test::EnvGuard data("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")));
    EditorPaths paths;
    paths.settingsFile = dir.filePath(QStringLiteral("Velmo.INI"));
    paths.registryFile = dir.filePath(QStringLiteral("registry.sqlite"));
    paths.programDir = dir.filePath(QStringLiteral("prog"));
    ScriptedHost host;
    CountingBeeper beeper;
    Interpreter interpreter(&host);
    MainWindow window(interpreter, host, beeper, paths);
    // The only line is a copy line with M, selected so that EditCurrentLine opens F_EditCopy.
    interpreter.script.appendLine({Cmd::DateiKopieren, QStringLiteral("a|b|M"), 0});
    window.ShowScript(0);
    window.SelectLine(0);

    QTimer::singleShot(0, [] {
        QWidget *d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), QStringLiteral("F_EditCopy"));
        d->findChild<QCheckBox *>(QStringLiteral("C_Versteckt"))->setChecked(true);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    window.EditCurrentLine();
    // Escape marks the edit as cancelled; the line keeps "a|b|M" and the document stays
    // unmodified.
    EXPECT_TRUE(window.document().EditCancelled);
    EXPECT_EQ(interpreter.script.line(0).Params, QStringLiteral("a|b|M"));
    EXPECT_FALSE(window.document().modified());

    QTimer::singleShot(0, [] {
        QWidget *d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        d->findChild<QCheckBox *>(QStringLiteral("C_Versteckt"))->setChecked(true);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("B_OK")), Qt::LeftButton);
    });
    window.EditCurrentLine();
    EXPECT_FALSE(window.document().EditCancelled);
    // With OK the hidden box adds H after M, in the dialog's fixed order, and the document becomes
    // modified.
    EXPECT_EQ(interpreter.script.line(0).Params, QStringLiteral("a|b|MH"));
    EXPECT_TRUE(window.document().modified());
}

// ---------------------------------------------------------------------------------------
// F_SelColor

TEST(ColourPicker, StartIndexKeysAndResult)
{
    // The start index is clamped at 15 ("20" → 15). Text without a number, empty text and
    // negatives give 0, blanks are trimmed, and leading digits count ("3x" → 3).
    const std::pair<const char *, int> starts[] = {{"20", 15}, {"abc", 0}, {"", 0}, {"7", 7}, {"-3", 0}, {" 12 ", 12},
                                                  {"3x", 3}};
    for (const auto &[given, index] : starts)
        EXPECT_EQ(ColourStartIndex(QString::fromLatin1(given)), index) << given;

    ColourPicker p(QStringLiteral("0"));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Farbe wählen"));
    // Up from row 0 wraps round to 15, and Down wraps back to 0.
    QTest::keyClick(p.bars(), Qt::Key_Up);
    EXPECT_EQ(p.bars()->index(), 15);
    QTest::keyClick(p.bars(), Qt::Key_Down);
    EXPECT_EQ(p.bars()->index(), 0);
    EXPECT_EQ(p.result(), QStringLiteral("0"));

    // Cancel gives the text back unchanged, even when it is no index.
    QTimer::singleShot(0, [] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w->findChild<QWidget *>(QStringLiteral("P_Farben")), Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // Cancel returns the given text itself, here "$FF00", which is not an index.
    EXPECT_EQ(ChooseColour(nullptr, QStringLiteral("$FF00")), QStringLiteral("$FF00"));

    // A press chooses the row under the mouse; a double-click confirms.
    QTimer::singleShot(0, [] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        auto *bars = static_cast<ColourBars *>(w->findChild<QWidget *>(QStringLiteral("P_Farben")));
        // The bars leave 2 px at top and bottom and split the rest into 16 rows. Row 9's centre is
        // 2 + 9 × rowHeight + rowHeight / 2.
        const int rowHeight = (bars->height() - 4) / 16;
        QTest::mouseClick(bars, Qt::LeftButton, {}, QPoint(20, 2 + 9 * rowHeight + rowHeight / 2));
        EXPECT_EQ(bars->index(), 9);
        QTest::mouseDClick(bars, Qt::LeftButton, {}, QPoint(20, 2 + 3 * rowHeight + rowHeight / 2));
    });
    // The double-click on row 3 confirms it, so "3" comes back though the picker started at 12.
    EXPECT_EQ(ChooseColour(nullptr, QStringLiteral("12")), QStringLiteral("3"));
}

} // namespace
} // namespace velmo

namespace velmo {
namespace {

// Pictures of every dialog for a look by eye: VELMO_GRAB_DIR=/tmp/x editor_tests
// --gtest_also_run_disabled_tests --gtest_filter=*GrabDialogs*
TEST(CommandDialogs, DISABLED_GrabDialogs)
{
    const QString dir = qEnvironmentVariable("VELMO_GRAB_DIR");
    // The grab test runs only when VELMO_GRAB_DIR names a folder; otherwise it is skipped.
    if (dir.isEmpty())
        GTEST_SKIP();
    ScriptedHost host;
    CountingBeeper beeper;
    for (const Line &l : kRoundTrips) {
        EditBuffers b = SplitForCommandDialog(l.code, QString::fromUtf16(l.params));
        auto d = CreateCommandDialog(l.code, b, emptyScript(), host, beeper);
        d->show();
        QApplication::processEvents();
        // Each picture is named by command code and dialog object name, e.g.
        // "<dir>/<code>-F_EditCopy.png".
        d->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir).arg(l.code).arg(d->objectName()));
    }
    ColourPicker p(QStringLiteral("4"));
    p.show();
    QApplication::processEvents();
    p.grab().save(dir + QStringLiteral("/F_SelColor.png"));
    AssociationPaths links;
    links.registryFile = dir + QStringLiteral("/registry.sqlite");
    OptionsDialog options(EditorSettings(), host, beeper, links);
    options.show();
    QApplication::processEvents();
    options.grab().save(dir + QStringLiteral("/F_Options.png"));
    HideCommandsDialog rare(DefaultHideString(), host, beeper, dir + QStringLiteral("/Velmo.INI"));
    rare.show();
    QApplication::processEvents();
    rare.grab().save(dir + QStringLiteral("/F_HideComm.png"));
    // Twelve empty .vlm files give the script chooser a list to show. Each QFile is closed again
    // when it goes out of scope.
    for (int i = 0; i < 12; ++i)
        QFile(dir + QStringLiteral("/s%1.vlm").arg(i)).open(QIODevice::WriteOnly);
    ScriptChooser chooser(QStringLiteral("Skript öffnen"), dir + QStringLiteral("/s3.vlm"), dir, host, beeper,
                          dir + QStringLiteral("/Velmo.INI"));
    chooser.show();
    QApplication::processEvents();
    chooser.grab().save(dir + QStringLiteral("/F_SelScript.png"));
}

} // namespace
} // namespace velmo
