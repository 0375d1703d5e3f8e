// Command "Anzeige-Element" and the values and properties of elements by ID.
#include "elements.h"

#include "colours.h"
#include "view_registry.h"
#include "view_window.h"

#include "interpreter/expression.h"
#include "interpreter/interpreter.h"
#include "script/encoding.h"
#include "script/params.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QToolTip>
#include <cmath>

namespace velmo {

namespace {

// Kinds searched when reading by ID. Each match overwrites the result, so a later kind wins when
// kinds share an ID.
constexpr ElementKind kReadOrder[] = {ElementKind::Button, ElementKind::Option, ElementKind::Text, ElementKind::Label,
                                      ElementKind::Image};
// Every kind listed here that has a matching ID receives the write. Image is not listed, so this
// loop writes nothing to pictures.
constexpr ElementKind kWriteOrder[] = {ElementKind::Button, ElementKind::Option, ElementKind::Text,
                                       ElementKind::Label};

} // namespace

// Default size in mm for the first element of a kind; later members copy member 0's geometry in
// newElement. An unlisted value gives an empty size.
QSizeF BuiltInElementSize(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Button: return {22.5, 8.7};
    case ElementKind::Option: return {23.5, 8.7};
    case ElementKind::Image: return {18.3, 15.1};
    case ElementKind::Text: return {23.5, 5.1};
    case ElementKind::Label: return {94.2, 3.4};
    case ElementKind::List: return {34.1, 14.8};
    case ElementKind::Combo: return {34.1, 5.8};
    }
    return {};
}

namespace {

QFont elementFont()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(8.25);
    return f;
}

} // namespace

// Push buttons do not become the default merely by having focus; default and cancel status are
// kept in the Element instead. In text boxes, Tab moves focus rather than inserting a tab. Labels
// are plain text, word-wrapped and aligned top-left.
QWidget *CreateElementWidget(QWidget *parent, ElementKind kind, bool checkBox)
{
    QWidget *w = nullptr;
    switch (kind) {
    case ElementKind::Button:
        if (checkBox) {
            w = new QCheckBox(parent);
        } else {
            auto *b = new QPushButton(parent);
            b->setAutoDefault(false);
            w = b;
        }
        break;
    case ElementKind::Option:
        w = new QRadioButton(parent);
        break;
    case ElementKind::Image: {
        auto *l = new QLabel(parent);
        l->setScaledContents(true);
        w = l;
        break;
    }
    case ElementKind::Text: {
        auto *e = new QPlainTextEdit(parent);
        e->setTabChangesFocus(true);
        e->document()->setDocumentMargin(1);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        w = e;
        break;
    }
    case ElementKind::Label: {
        auto *l = new QLabel(parent);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = l;
        break;
    }
    case ElementKind::List:
        w = new QListWidget(parent);
        break;
    case ElementKind::Combo:
        w = new QComboBox(parent);
        break;
    }
    w->setFont(elementFont());
    return w;
}

// Precedence is L, then T, then B, then P, else a button, so "P L" gives a label. K matters only
// for buttons. This function never yields List or Combo.
ElementType ElementTypeOf(const QString &options)
{
    bool K = false, B = false, T = false, L = false, P = false;
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        switch (letter.unicode()) {
        case 'K': K = true; break;
        case 'B': B = true; break;
        case 'T': T = true; break;
        case 'L': L = true; break;
        case 'P': P = true; break;
        default: break;
        }
    }
    ElementType type;
    type.kind = L ? ElementKind::Label : T ? ElementKind::Text : B ? ElementKind::Image : P ? ElementKind::Option
                                                                                          : ElementKind::Button;
    type.checkBox = type.kind == ElementKind::Button && K;
    return type;
}

namespace {

QWidget *makeWidget(ViewWindow &view, ElementKind kind, bool checkBox)
{
    return CreateElementWidget(view.clientArea(), kind, checkBox);
}


// Matches IDs without regard to case and returns the first in array order, or null when none
// matches.
Element *findById(ViewWindow &view, ElementKind kind, const QString &id)
{
    for (auto &e : view.elements(kind))
        if (e->id.compare(id, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

// The object name mirrors the ID, so the widget can also be found by name.
void setObjectId(Element &e, const QString &id)
{
    e.id = id;
    e.widget->setObjectName(id);
}

// Text box contents as scripts see them: lines end in CR LF.
QString boxText(const Element &e)
{
    auto *edit = qobject_cast<QPlainTextEdit *>(e.widget);
    return edit ? edit->toPlainText().replace(u'\n', QStringLiteral("\r\n")) : QString();
}

void setBoxText(Element &e, QString text)
{
    if (auto *edit = qobject_cast<QPlainTextEdit *>(e.widget)) {
        // CR LF and lone CR both become LF: "a\r\nb\rc" becomes three lines.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        edit->setPlainText(text);
    }
}

// e.caption keeps the raw text with any "&". Buttons get it as is, and Qt treats "&" as a mnemonic
// there. Labels are plain text, so they show it with the "&" removed. Other kinds only store it.
void setCaption(Element &e, const QString &text)
{
    e.caption = text;
    if (auto *button = qobject_cast<QAbstractButton *>(e.widget))
        button->setText(text);
    else if (e.kind == ElementKind::Label)
        static_cast<QLabel *>(e.widget)->setText(displayCaption(text));
}

// Sets all three background roles, because controls differ in which one they paint with. Auto-fill
// makes plain widgets such as labels paint the Window colour.
void setBackground(QWidget *w, quint32 bgr)
{
    QPalette pal = w->palette();
    const QColor c = toQColor(bgr);
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Button, c);
    pal.setColor(QPalette::Base, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void setTextColour(QWidget *w, quint32 bgr)
{
    QPalette pal = w->palette();
    const QColor c = toQColor(bgr);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    w->setPalette(pal);
}

// Empty text removes the tooltip.
void setTooltip(QWidget *w, const QString &text)
{
    // Converted, so that a script's "<b>" shows as written.
    w->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

void setBorder(QLabel *label, bool on)
{
    label->setFrameStyle(on ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    label->setLineWidth(1);
}

void setOptionChecked(QRadioButton *option, bool on)
{
    // An exclusive option button cannot be switched off directly.
    option->setAutoExclusive(on);
    // While exclusivity is on, checking this button unchecks its siblings; it is switched back on
    // so group behaviour resumes.
    option->setChecked(on);
    option->setAutoExclusive(true);
}

Qt::Alignment alignmentOf(int q)
{
    // 1 is right, 2 is centred, and any other value is left.
    return q == 1 ? Qt::AlignRight : q == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
}

void applyPicture(ViewWindow &view, Element &e)
{
    auto *label = static_cast<QLabel *>(e.widget);
    label->setPixmap(e.picture.isNull() ? QPixmap() : QPixmap::fromImage(e.picture.image));
    (void)view;
}

// A new member of the kind's array; later members start from member 0's size, place and font.
Element &newElement(ViewWindow &view, ElementKind kind, bool checkBox)
{
    // Elements are held through unique_ptr, so the returned reference stays valid when the array
    // grows. index is the member's position in the array. Text boxes accept drops from the start.
    // The widget stays hidden until ExecAnzeigeElement shows it.
    auto &array = view.elements(kind);
    auto e = std::make_unique<Element>();
    e->kind = kind;
    e->index = int(array.size());
    e->checkBox = checkBox;
    e->widget = makeWidget(view, kind, checkBox);
    if (array.empty()) {
        const QSizeF size = BuiltInElementSize(kind);
        e->widget->setGeometry(0, 0, view.pxX(size.width()), view.pxY(size.height()));
    } else {
        e->widget->setGeometry(array.front()->widget->geometry());
        e->widget->setFont(array.front()->widget->font());
    }
    e->widget->hide();
    if (kind == ElementKind::Text)
        e->dropMode = true;
    view.adopt(*e);
    array.push_back(std::move(e));
    return *array.back();
}

// A push button becomes a check box: same place, ID and state, new control.
void makeCheckBox(ViewWindow &view, Element &e)
{
    QWidget *old = e.widget;
    e.widget = makeWidget(view, ElementKind::Button, true);
    e.checkBox = true;
    e.widget->setGeometry(old->geometry());
    e.widget->setFont(old->font());
    e.widget->setToolTip(old->toolTip());
    e.widget->setObjectName(old->objectName());
    // isVisibleTo keeps the element's own shown or hidden state even while the window itself is
    // hidden.
    e.widget->setVisible(old->isVisibleTo(view.clientArea()));
    // The old control is detached from the view's event filter and signals, so it no longer
    // reports to the view while it waits for deletion.
    old->removeEventFilter(&view);
    old->disconnect(&view);
    old->hide();
    old->deleteLater(); // it may be inside its own click handler
    view.adopt(e);
}

// The locale's boolean text, as the interpreter writes truth values.
QString boolText(bool on)
{
    if (QLocale().language() == QLocale::German)
        return on ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// "?" or "ANZAHL" gives the item count and "TEXT" the current text. A number n from 1 to count
// tells whether row n is selected (list) or current (combo). Anything else gives the current row
// counted from 1, or 0 with none: with row 1 current, the result is "2".
QString listValue(const Element &e, const QString &property)
{
    int count = 0, current = -1;
    QString currentText;
    if (auto *list = qobject_cast<QListWidget *>(e.widget)) {
        count = list->count();
        current = list->currentRow();
        currentText = list->currentItem() ? list->currentItem()->text() : QString();
    } else if (auto *combo = qobject_cast<QComboBox *>(e.widget)) {
        count = combo->count();
        current = combo->currentIndex();
        currentText = combo->currentText();
    }
    if (property == u"?" || property == u"ANZAHL")
        return QString::number(count);
    if (property == u"TEXT")
        return currentText;
    if (!property.isEmpty()) {
        const double n = std::nearbyint(Calculate(property));
        if (n >= 1 && n <= count) {
            const int row = int(n) - 1;
            const auto *list = qobject_cast<QListWidget *>(e.widget);
            return boolText(list ? list->item(row)->isSelected() : row == current);
        }
    }
    return QString::number(current + 1);
}

// Option buttons and check boxes give "-1" when checked, else "0", and plain push buttons always
// give "0". The length of a text box counts CR LF as two, so "a", newline, "b" gives 4. An image
// gives its size in mm, its type, or a number taken from its cache key.
QString readValue(ViewWindow &view, const Element &e, const QString &property)
{
    switch (e.kind) {
    case ElementKind::Button:
    case ElementKind::Option: {
        if (property == u"TEXT")
            return e.caption;
        auto *b = qobject_cast<QAbstractButton *>(e.widget);
        const bool on = (e.kind == ElementKind::Option || e.checkBox) && b && b->isChecked();
        return on ? QStringLiteral("-1") : QStringLiteral("0");
    }
    case ElementKind::Text:
        if (property == UpperText(u"Länge"))
            return QString::number(boxText(e).size());
        return boxText(e);
    case ElementKind::Label:
        return e.caption;
    case ElementKind::Image:
        if (property.isEmpty())
            return {};
        if (property == u"BREITE")
            return NumberToText(e.picture.isNull() ? 0 : view.mmX(e.picture.image.width()));
        if (property == UpperText(u"Höhe"))
            return NumberToText(e.picture.isNull() ? 0 : view.mmY(e.picture.image.height()));
        if (property == u"TYP")
            return QString::number(e.picture.type);
        return QString::number(e.picture.isNull() ? 0 : qint64(e.picture.image.cacheKey() & 0x7FFFFFFF));
    case ElementKind::List:
    case ElementKind::Combo:
        return listValue(e, property);
    }
    return {};
}

// Any nonzero value raises a click for push buttons too; zero only unchecks and raises nothing.
// For lists and combos the current item's text is replaced, and nothing happens with no current
// item.
void writeValue(ViewWindow &view, Element &e, const QString &value)
{
    switch (e.kind) {
    case ElementKind::Button: {
        const bool on = Calculate(value) != 0;
        if (auto *check = qobject_cast<QCheckBox *>(e.widget))
            check->setChecked(on);
        if (on)
            view.elementClicked(e);
        break;
    }
    case ElementKind::Option: {
        const bool on = Calculate(value) != 0;
        setOptionChecked(static_cast<QRadioButton *>(e.widget), on);
        if (on)
            view.elementClicked(e);
        break;
    }
    case ElementKind::Text:
        setBoxText(e, value);
        break;
    case ElementKind::Label:
        setCaption(e, value);
        break;
    case ElementKind::Image:
        break;
    case ElementKind::List:
        if (auto *list = qobject_cast<QListWidget *>(e.widget); list && list->currentItem())
            list->currentItem()->setText(value);
        else if (auto *combo = qobject_cast<QComboBox *>(e.widget); combo && combo->currentIndex() >= 0)
            combo->setItemText(combo->currentIndex(), value);
        break;
    case ElementKind::Combo:
        if (auto *combo = qobject_cast<QComboBox *>(e.widget); combo && combo->currentIndex() >= 0)
            combo->setItemText(combo->currentIndex(), value);
        break;
    }
}

Qt::CursorShape cursorShape(int n)
{
    static const Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,     Qt::ArrowCursor,   Qt::CrossCursor,     Qt::IBeamCursor, Qt::ArrowCursor,
        Qt::SizeAllCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor,
        Qt::UpArrowCursor,   Qt::WaitCursor,    Qt::ForbiddenCursor, Qt::BusyCursor,  Qt::WhatsThisCursor,
        Qt::SizeAllCursor,
    };
    // Indexes outside the table give the arrow.
    return n >= 0 && n < int(std::size(shapes)) ? shapes[n] : Qt::ArrowCursor;
}

// Unknown property names are ignored. Positions and sizes are in mm, converted through the view's
// pxX and pxY. Text colour is skipped for images and plain push buttons. LOCKED and MAXLENGTH
// apply to text boxes only.
void writeProperty(ViewWindow &view, Element &e, const QString &property, const QString &value)
{
    QWidget *w = e.widget;
    auto number = [&] { return Calculate(value); };
    if (property == u"TEXT") {
        if (e.kind == ElementKind::Text)
            setBoxText(e, value);
        else
            setCaption(e, value);
    } else if (property == u"ID") {
        setObjectId(e, value);
    } else if (property == u"TOOLTIPTEXT") {
        setTooltip(w, value);
    } else if (property == u"MAUSZEIGER") {
        const double n = number();
        if (n == 0)
            w->unsetCursor();
        else
            w->setCursor(cursorShape(int(std::lround(std::clamp(n, -1.0, 99.0)))));
    } else if (property == u"SCHRIFTART") {
        QFont f = w->font();
        f.setFamily(value);
        w->setFont(f);
    } else if (property == UpperText(u"SchriftGröße")) {
        const double size = number();
        // Sizes outside 0 to 2000 points are ignored.
        if (size > 0 && size < 2000) {
            QFont f = w->font();
            f.setPointSizeF(size);
            w->setFont(f);
        }
    } else if (property == u"SCHRIFTFETT" || property == u"SCHRIFTUNTERSTRICHEN" || property == u"SCHRIFTKURSIV") {
        QFont f = w->font();
        const bool on = number() != 0;
        if (property == u"SCHRIFTFETT")
            f.setBold(on);
        else if (property == u"SCHRIFTKURSIV")
            f.setItalic(on);
        else
            f.setUnderline(on);
        w->setFont(f);
    } else if (property == u"SCHRIFTFARBE") {
        if (e.kind != ElementKind::Image && !(e.kind == ElementKind::Button && !e.checkBox))
            setTextColour(w, ParseColour(value));
    } else if (property == u"HINTERGRUNDFARBE") {
        setBackground(w, ParseColour(value));
    } else if (property == u"LINKS") {
        w->move(view.pxX(number()), w->y());
    } else if (property == u"OBEN") {
        w->move(w->x(), view.pxY(number()));
    } else if (property == u"BREIT") {
        // A negative width or height becomes 0.
        w->resize(std::max(0, view.pxX(number())), w->height());
    } else if (property == u"HOCH") {
        w->resize(w->width(), std::max(0, view.pxY(number())));
    } else if (property == u"AKTIV") {
        w->setEnabled(number() != 0);
    } else if (property == u"SICHTBAR") {
        w->setVisible(number() != 0);
    } else if (property == u"OLEDROPMODE") {
        // Lets any element take dropped files, as text boxes always do.
        e.dropMode = number() != 0 || e.kind == ElementKind::Text;
        w->setAcceptDrops(e.dropMode);
    } else if (property == u"LOCKED" && e.kind == ElementKind::Text) {
        static_cast<QPlainTextEdit *>(w)->setReadOnly(number() != 0);
    } else if (property == u"MAXLENGTH" && e.kind == ElementKind::Text) {
        const double n = number();
        // Values outside 0 to 1e9 store 0.
        e.maxLength = n > 0 && n < 1e9 ? int(n) : 0;
    }
}

// The property after the second "." of a name such as ".ELEMENT.TEXT".
QString propertyOfName(const QString &name)
{
    // ".ELEMENT.TEXT" gives "TEXT", ".ELEMENT" gives an empty string, and ".ELEMENT.A.B" gives
    // "A.B".
    const qsizetype first = name.indexOf(u'.');
    const qsizetype second = first < 0 ? -1 : name.indexOf(u'.', first + 1);
    return second < 0 ? QString() : name.mid(second + 1);
}

} // namespace

// Each "&" is dropped and the character after it is kept as is, so "&&" becomes "&" and "&Ok"
// becomes "Ok". A trailing "&" stays.
QString displayCaption(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i;
        out += caption.at(i);
    }
    return out;
}

// Returns true when it consumes X, Y, W or H. A negative W reaches to that far short of the edge,
// measured from a left given before it. With clientW 150, "X10 W-20" gives 120, while "W-20 X10"
// gives 130.
bool Placement::take(QChar letter, const QString &value, double clientW, double clientH)
{
    switch (letter.unicode()) {
    case 'X':
        left = Calculate(value);
        if (left < 0)
            left += clientW;
        leftGiven = true;
        return true;
    case 'Y':
        top = Calculate(value);
        if (top < 0)
            top += clientH;
        topGiven = true;
        return true;
    case 'W':
        width = Calculate(value);
        if (width < 0)
            width = clientW + width - (leftGiven ? left : 0);
        return true;
    case 'H':
        height = Calculate(value);
        if (height < 0)
            height = clientH + height - (topGiven ? top : 0);
        return true;
    }
    return false;
}

// Combos are searched first, so a combo wins when it shares an ID with a list.
Element *FindListElement(Interpreter &ip, const QString &id)
{
    if (id.isEmpty())
        return nullptr;
    ViewWindow *view = AttachDisplay(ip).currentIfOpen();
    if (!view)
        return nullptr;
    if (Element *combo = findById(*view, ElementKind::Combo, id))
        return combo;
    return findById(*view, ElementKind::List, id);
}

// The argument "id property" splits at the first blank; otherwise the property comes from the
// name. An empty ID gives the last element ID from the input state. Lists and combos are read
// after the other kinds and override them.
QString readElementPlaceholder(ViewSystem &views, const QString &name, const QString &arg)
{
    Interpreter &ip = views.interpreter();
    QString id = TrimBlanks(arg), property;
    const qsizetype blank = id.indexOf(u' ');
    if (blank >= 0) {
        property = TrimBlanks(id.mid(blank + 1));
        id.truncate(blank);
    } else {
        property = propertyOfName(name);
    }
    if (id.isEmpty())
        return ip.input.LastElementId;
    ViewWindow *view = views.currentIfOpen();
    if (!view)
        return {};
    // Every kind with this ID is read; the last one found gives the value.
    QString result;
    for (ElementKind kind : kReadOrder)
        if (Element *e = findById(*view, kind, id))
            result = readValue(*view, *e, property);
    if (Element *list = FindListElement(ip, id))
        result = readValue(*view, *list, property);
    return result;
}

// The name must be ".ELEMENT id" or ".ELEMENT.PROPERTY id", with the ID after the first blank. For
// lists and combos, TEXT goes through writeValue and replaces the current item's text.
void writeElement(ViewSystem &views, const QString &name, const QString &value)
{
    const qsizetype blank = name.indexOf(u' ');
    if (blank < 0)
        return;
    const QString base = name.left(blank);
    const QString id = TrimBlanks(name.mid(blank + 1));
    if (id.isEmpty() || (base != u".ELEMENT" && !base.startsWith(u".ELEMENT.")))
        return;
    const QString property = propertyOfName(base);
    QPointer<ViewWindow> view = views.currentIfOpen();
    if (!view)
        return;
    // Writing may raise events whose handlers change or close the window.
    auto apply = [&](Element &e) {
        if (property.isEmpty())
            writeValue(*view, e, value);
        else
            writeProperty(*view, e, property, value);
    };
    for (ElementKind kind : kWriteOrder) {
        if (!view)
            return;
        if (Element *e = findById(*view, kind, id))
            apply(*e);
    }
    if (!view)
        return;
    if (Element *list = FindListElement(views.interpreter(), id)) {
        if (property.isEmpty() || property == u"TEXT")
            writeValue(*view, *list, value);
        else
            writeProperty(*view, *list, property, value);
    }
}

// ---------------------------------------------------------------- "Anzeige-Element"

void ExecAnzeigeElement(Interpreter &ip, Exec &exec)
{
    ViewSystem &views = AttachDisplay(ip);
    // Suppression is also lifted explicitly: before focusing, and again after placing, ahead of
    // the tab order and colours.
    const EventsSuppressedScope quiet(ip);

    QString text = exec.params, options;
    SplitOptions(text, options);
    QPointer<ViewWindow> view = views.CurrentView();
    const double clientW = view->clientWidthMm(), clientH = view->clientHeightMm();

    Placement place;
    double &left = place.left, &top = place.top, &width = place.width, &height = place.height;
    bool &leftGiven = place.leftGiven, &topGiven = place.topGiven;
    QString id, tooltip;
    bool idGiven = false, focusOnly = false, centre = false;
    bool K = false, P = false, D = false, cancel = false, U = false, A = false,
         V = false, R = false, M = false, S = false, N = false, J = false;
    int align = 0, maxLength = 0;
    quint32 colour = 0;

    QChar letter;
    QString value;
    int position = 0;
    // Reading stops at G, so options after it are ignored: in "G I5" the ID is never read and
    // nothing is focused.
    while (!focusOnly && NextOption(options, letter, value, position)) {
        if (place.take(letter, value, clientW, clientH))
            continue;
        switch (letter.unicode()) {
        case 'I': id = value; idGiven = true; break;
        case 'G': focusOnly = true; break;
        case 'Z': centre = true; break;
        case 'Q': align = int(std::clamp(std::lround(ip.Calculate(value)), 0L, 2L)); break;
        case 'K': K = true; break;
        case 'P': P = true; break;
        case 'D': D = true; break;
        case 'C':
        // C and O both set cancel: the cancel flag for buttons, read-only for text boxes.
        case 'O': cancel = true; break;
        case 'U': U = true; break;
        case 'A': A = true; break;
        case 'V': V = true; break;
        case 'R': R = true; break;
        case 'M': M = true; break;
        case 'S': S = true; break;
        case 'N': N = true; break;
        case 'J': J = true; break;
        case 'E': {
            const double n = ip.Calculate(value);
            maxLength = n > 0 && n < 1e9 ? int(n) : 0;
            break;
        }
        case 'F': colour = ParseColour(value); break;
        case '?': tooltip = value; break;
        default: break;
        }
    }

    if (focusOnly) {
        ip.state.EventsSuppressed = false;
        // Focus happens only with an ID and a visible window; the first kind in this list with
        // that ID takes it.
        if (!idGiven || !view->isVisible())
            return;
        for (ElementKind kind : {ElementKind::Button, ElementKind::Option, ElementKind::Text, ElementKind::Label,
                                 ElementKind::Image, ElementKind::List, ElementKind::Combo}) {
            if (Element *e = findById(*view, kind, id)) {
                e->widget->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        return;
    }

    // Widths and heights under 3 mm are rounded to 2 mm, as the original does.
    if (width > 0 && width < 3)
        width = 2;
    if (height > 0 && height < 3)
        height = 2;

    // The ID is looked up only within this kind, so the same ID with another kind letter makes a
    // separate element.
    const ElementKind kind = ElementTypeOf(options).kind;
    auto &array = view->elements(kind);
    Element *found = idGiven ? findById(*view, kind, id) : nullptr;
    const bool isNew = !found;
    // A new element becomes a check box only if it is a button with K; an existing button is
    // converted below.
    Element &e = found ? *found : newElement(*view, kind, kind == ElementKind::Button && K);
    QWidget *w = e.widget;

    switch (kind) {
    case ElementKind::Label: {
        setCaption(e, text);
        auto *label = static_cast<QLabel *>(w);
        setBorder(label, J);
        label->setAlignment(alignmentOf(align) | Qt::AlignTop);
        break;
    }
    case ElementKind::Text: {
        // A further text box goes below the one before, unless placed otherwise.
        if (isNew && e.index >= 1) {
            QWidget *before = array[e.index - 1]->widget;
            if (!topGiven) {
                // A previous box at 20 mm gives 26 mm.
                top = view->mmY(before->y()) + 6;
                topGiven = true;
            }
            if (!leftGiven) {
                left = view->mmX(before->x());
                leftGiven = true;
            }
            if (width <= 0)
                width = view->mmX(before->width());
        }
        auto *edit = static_cast<QPlainTextEdit *>(w);
        e.numbersOnly = R;
        e.multiLine = M;
        e.selectOnFocus = N;
        e.maxLength = maxLength;
        QTextOption option = edit->document()->defaultTextOption();
        option.setAlignment(alignmentOf(align));
        edit->document()->setDefaultTextOption(option);
        edit->setLineWrapMode(M ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        edit->setVerticalScrollBarPolicy(M && S ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setBoxText(e, text);
        edit->setReadOnly(cancel);
        break;
    }
    case ElementKind::Image: {
        auto *label = static_cast<QLabel *>(w);
        // If loading fails, the previous picture stays.
        if (LoadPictureSource(ip, text))
            e.picture = views.tempPic;
        applyPicture(*view, e);
        // Without a size the element takes the picture's own; one side given keeps its shape.
        if (!e.picture.isNull()) {
            const double ownW = view->mmX(e.picture.image.width()), ownH = view->mmY(e.picture.image.height());
            // A 200×100 px picture at 96 dpi is about 52.9×26.5 mm, so H10 gives a width of about
            // 20 mm.
            if (width <= 0 && height > 0 && ownH > 0)
                width = ownW * height / ownH;
            else if (height <= 0 && width > 0 && ownW > 0)
                height = ownH * width / ownW;
            else if (width <= 0 && height <= 0)
                w->resize(e.picture.image.size());
        }
        setBorder(label, J);
        break;
    }
    case ElementKind::Option:
        setCaption(e, text);
        // V checks the option, and the option takes the window's background colour.
        setOptionChecked(static_cast<QRadioButton *>(w), V);
        setBackground(w, view->backColour());
        break;
    case ElementKind::Button:
        if (K && !e.checkBox) {
            makeCheckBox(*view, e);
            w = e.widget;
        }
        setCaption(e, text);
        // D or C makes this button the only default or cancel button among the buttons in this
        // window.
        if (D)
            for (auto &other : array)
                other->isDefault = false;
        if (cancel)
            for (auto &other : array)
                other->isCancel = false;
        e.isDefault = D;
        e.isCancel = cancel;
        if (e.checkBox) {
            static_cast<QCheckBox *>(w)->setChecked(V);
            setBackground(w, view->backColour());
        }
        break;
    case ElementKind::List:
    case ElementKind::Combo:
        break;
    }

    // The sequence is 5 plus the view's counters. Without I, the ID is the sequence plus 1:
    // counters totalling 3 give "9". The sequence also becomes the tab index.
    int sequence = 5;
    for (int k = 0; k < kElementKinds; ++k)
        sequence += view->counter(ElementKind(k));
    if (!idGiven)
        id = QString::number(sequence + 1);
    setObjectId(e, id);

    // Sizes are applied before centring, so centring uses the final size.
    if (width > 0)
        w->resize(view->pxX(width), w->height());
    if (height > 0)
        w->resize(w->width(), view->pxY(height));
    if (centre) {
        if (!leftGiven) {
            left = (clientW - view->mmX(w->width())) / 2;
            leftGiven = true;
        }
        if (!topGiven) {
            top = (clientH - view->mmY(w->height())) / 2;
            topGiven = true;
        }
    }
    // An unspecified left or top keeps the current position; a new element has member 0's
    // position, or 0 for the first.
    w->move(leftGiven ? view->pxX(left) : w->x(), topGiven ? view->pxY(top) : w->y());
    w->setVisible(!U);
    w->setEnabled(!A);

    ip.state.EventsSuppressed = false;
    if (sequence >= 0) {
        e.tabIndex = sequence;
        view->rebuildTabOrder();
    }
    // With K or P, a nonzero F sets the background. For labels and text boxes, F is the text
    // colour, and an absent F gives black.
    if (K || P) {
        if (colour != 0)
            setBackground(w, colour);
    } else if (kind == ElementKind::Label || kind == ElementKind::Text) {
        setTextColour(w, colour);
    }
    setTooltip(w, tooltip);
    // Puts the element above its siblings.
    w->raise();
}

} // namespace velmo
