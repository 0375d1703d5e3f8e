// The model behind the generic line dialog: the option template of a command parsed into
// controls and laid out, a parameter string cut into the fields of its format, and the
// parameter string built back from what the controls hold. No widgets here.
#pragma once

#include "script/catalogue.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace velmo {

// ---- option template ----

struct OptionEntry {
    QChar letter;        // as the options field stores it
    QChar kind;          // upper case: T S M U (text boxes), C check box, O option button, B list
    int column = 0;      // layout digit 2, 3 or 4; 0 = left column
    bool disabled = false;
    QString label;       // with "&" before the access key; empty for a list
    QStringList items;   // list entries (kind B)

    bool isText() const;
    bool hasControl() const;
    // Width of the text box in twips (T 4575, S 1000, M/U 2500), 0 for other kinds.
    int boxWidth() const;
};

QVector<OptionEntry> ParseOptionTemplate(const QString &optionTemplate);

// Positions inside the options frame, in twips.
struct OptionMetrics {
    int frameWidth = 6960;
    int firstRow = 270;
    int row = 300;       // row pitch
    int listRow = 330;   // row pitch of a drop-down list
    int left = 120;
    int labelToBox = 1680;
    int boxRaise = 60;
    int rightMargin = 30;
};

struct OptionPlace {
    int x = 0, y = 0;     // label, check box, option button or list
    int width = 0;        // room up to 30 twips inside the frame's right edge
    int boxX = 0, boxY = 0, boxWidth = 0; // text box of a text entry
};

struct OptionLayout {
    QVector<OptionPlace> places; // one per entry (entries without control get a zero place)
    int height = 0;              // the larger of the two columns' next free rows
};

OptionLayout LayoutOptions(const QVector<OptionEntry> &entries, const OptionMetrics &m = {});

// What one option control holds.
struct OptionControlState {
    QString text;         // text box
    bool checked = false; // check box, option button
    int index = -1;       // list: selected item, -1 none
};

// Reads an options field into the controls: a text box gets its letter's value, a check box
// is ticked, an option button chosen (only one of all), a list gets the value's number as its
// index, moved into the list's range.
QVector<OptionControlState> ReadOptions(const QVector<OptionEntry> &entries, const QString &options);
// Builds the options field in template order; letters the template does not know are gone.
// For "Reg. schreiben" DWORD wins over Binary.
QString WriteOptions(int code, const QVector<OptionEntry> &entries, const QVector<OptionControlState> &state);

// ---- parameter format ----

// The field kinds of a format and the literal texts around them: pieces[0] + field 0 +
// pieces[1] + field 1 ... + pieces[n].
struct ParamFormatParts {
    QVector<QChar> kinds;  // upper case
    QStringList pieces;
};
ParamFormatParts ParseParamFormat(const QString &format);

// Cuts params into one text per field of the format. A field runs to the next separator (the
// last one to the end); when the separator before a field is missing, it and all later ones
// are empty.
QStringList SplitFields(const QString &format, const QString &params);

// ---- the "Meldung" field ----

struct MessageField {
    int symbol = -1;      // 0 Frage, 1 Achtung, 2 Info, 3 Stopp, -1 none
    int buttons = 1;      // 0..5
    bool noStop = false;  // only with a Cancel button (sets 1, 3, 5)
    QString title;
};
MessageField ReadMessageField(const QString &value);
QString WriteMessageField(const MessageField &m);
bool ButtonSetHasCancel(int buttons);

// ---- the whole dialog ----

struct EditField {
    QChar kind;          // V L T I F M U O C
    QString label;       // text fields: "&" + prompt
    QString fileTypes;   // %F: the types of its search button ("AVI;*.mpg")
    QString value;       // what the input shows; multi-line fields hold line breaks
    bool multiLine() const { return kind == u'M' || kind == u'U'; }
    bool isText() const;
};

class TemplateEdit {
public:
    TemplateEdit(int code, const QString &params);
    TemplateEdit(int code, const CommandInfo &info, const QString &params);

    int code = 0;
    CommandInfo info;
    QString oldParams;
    ParamFormatParts format;
    QVector<EditField> fields;
    QVector<OptionEntry> options;        // empty without a template
    QVector<OptionControlState> optionState;
    MessageField message;
    QString combo;                        // Combo1's text (%V or %L)
    bool hasCombo() const;
    bool hasMessage() const;
    int textFieldCount() const;
    int optionTextCount() const;

    // The new parameter string; the old one when the result is empty and the kind has bit 2.
    QString build() const;

private:
    void load(const QString &params);
    // The %O value as the line had it, kept when no template exists to edit it.
    QString m_rawOptions;
};

} // namespace velmo
