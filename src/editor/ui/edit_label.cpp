// F_EditLabel: the name box and three lists; a click copies an entry, a double-click takes it.
#include "edit_label.h"

#include "edit_dialog.h"
#include "editor/core/collation.h"
#include "editor/core/variable_names.h"
#include "script/catalogue.h"
#include "script/params.h"
#include "script/script.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QListWidget>
#include <QSet>

namespace velmo {

namespace {

// Appends name unless the list or the defined labels hold it already (case-blind).
void AddOnce(QStringList &list, QSet<QString> &seen, const QString &name)
{
    // Case-folding makes two spellings of one name count once, and the first spelling seen is the
    // one kept. Callers preload seen with the defined labels, so those never reach the list.
    const QString key = name.toCaseFolded();
    if (name.isEmpty() || seen.contains(key))
        return;
    seen.insert(key);
    list.append(name);
}

QSet<QString> DefinedLabels(const Script &script)
{
    QSet<QString> defined;
    // Names are trimmed before folding, so blanks around a defined label do not hide a match.
    for (const QString &l : LabelNames(script))
        defined.insert(TrimBlanks(l).toCaseFolded());
    return defined;
}

} // namespace

// Collects labels named by Cmd::GeheZu and Cmd::Aufruf lines that no label in the script matches.
// The name is the text before the first "|", trimmed; for example, " Ende | x" gives "Ende". The
// result is sorted by CollateSort.
QStringList CalledLabelsWithoutLine(const Script &script)
{
    QSet<QString> seen = DefinedLabels(script);
    QStringList names;
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &line = script.line(i);
        if (line.Code != Cmd::GeheZu && line.Code != Cmd::Aufruf)
            continue;
        const qsizetype bar = line.Params.indexOf(u'|');
        const QString label = TrimBlanks(bar < 0 ? line.Params : line.Params.left(bar));
        // "`Marke" is an untouched prompt; a placeholder names no fixed label.
        if (label.startsWith(u'`') || label.contains(u'['))
            continue;
        AddOnce(names, seen, label);
    }
    CollateSort(names);
    return names;
}

// Yields event label names the script's commands call for, minus the defined labels, and it is not
// sorted. Item labels come first in line order, then the DDE names, Status_Abbruch,
// Programm_Abbruch and the taskbar names.
QStringList ContextEventLabels(const Script &script)
{
    QSet<QString> seen = DefinedLabels(script);
    QStringList names;
    bool status = false, tray = false, dde = false;
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &line = script.line(i);
        QString text = line.Params, options;
        switch (line.Code) {
        case Cmd::AnzeigeElement:
        case Cmd::AnzeigeListe:
        case Cmd::PopupMenue: {
            SplitOptions(text, options, true);
            const QString id = TrimBlanks(GetOptionValue(options, u'I'));
            if (id.isEmpty() || id.contains(u'['))
                break;
            if (line.Code == Cmd::AnzeigeElement)
                AddOnce(names, seen, QStringLiteral("Anzeige_Element_") + id);
            else if (line.Code == Cmd::AnzeigeListe)
                AddOnce(names, seen, QStringLiteral("Anzeige_Liste_") + id);
            else
                AddOnce(names, seen, QStringLiteral("PopupMenü_") + id + u'_');
            break;
        }
        case Cmd::AnzeigeMenue: {
            // Menu | caption | ID | options
            SplitOptions(text, options, true);
            QString menu, caption;
            // With the options already split off, two TakeFirst calls remove menu and caption, and
            // what remains is the id. An entry whose caption is "-" adds no name.
            TakeFirst(text, menu, QStringLiteral("|"), true);
            TakeFirst(text, caption, QStringLiteral("|"), true);
            const QString id = TrimBlanks(text);
            if (!id.isEmpty() && !id.contains(u'[') && TrimBlanks(caption) != u"-")
                AddOnce(names, seen, QStringLiteral("Anzeige_Menü_") + id);
            break;
        }
        case Cmd::Status: status = true; break;
        case Cmd::TaskleistenSymbol: tray = true; break;
        case Cmd::DdeSenden: dde = true; break;
        default: break;
        }
        // Besides a Cmd::DdeSenden line, any line whose parameters contain "DDE" in any case also
        // turns on the three DDE names.
        if (line.Params.contains(QStringLiteral("DDE"), Qt::CaseInsensitive))
            dde = true;
    }
    if (dde)
        for (const char16_t *n : {u"DDE_Befehl", u"DDE_Text", u"DDE_Ende"})
            AddOnce(names, seen, QString::fromUtf16(n));
    if (status)
        AddOnce(names, seen, QStringLiteral("Status_Abbruch"));
    // Offered for every script unless the script already defines it.
    AddOnce(names, seen, QStringLiteral("Programm_Abbruch"));
    if (tray)
        for (const char16_t *n : {u"MaustasteLinks_unten", u"MaustasteLinks_oben", u"MaustasteLinks_Doppelklick",
                                  u"MaustasteRechts_unten", u"MaustasteRechts_oben", u"MaustasteRechts_Doppelklick"})
            AddOnce(names, seen, QStringLiteral("Taskleiste_") + QString::fromUtf16(n));
    return names;
}

EditLabelDialog::EditLabelDialog(EditBuffers &buffers, const Script &script, Host &host, Beeper &beeper,
                                 Interpreter *interpreter, QWidget *parent)
    : CommandDialog("F_EditLabel", QStringLiteral("Marke hinzufügen"), buffers, script, host, beeper, interpreter,
                    parent)
{
    // An existing label shows its name, so OK without a change keeps it.
    m_name = lineBox("T_Marke", buffers.body.isEmpty() ? QStringLiteral("Name der neuen Marke") : buffers.body);
    // An empty body shows the prompt text instead. The three lists are filled once here; the
    // standard list is not checked against defined labels.
    m_name->setMinimumWidth(420);
    QListWidget *called = list("L_Aufgerufen", CalledLabelsWithoutLine(script));
    QListWidget *context = list("L_Kontext", ContextEventLabels(script));
    QListWidget *standard =
        list("L_Standard", {QStringLiteral("Anzeige_Klick"), QStringLiteral("Anzeige_Doppelklick"),
                            QStringLiteral("Anzeige_Mausbewegung"), QStringLiteral("Anzeige_Taste"),
                            QStringLiteral("Anzeige_Größe"), QStringLiteral("Anzeige_Schließen")});

    auto *grid = new QGridLayout(this);
    grid->addWidget(label("L_Name", QStringLiteral("&Name:"), m_name), 0, 0, 1, 3);
    grid->addWidget(m_name, 1, 0, 1, 3);
    grid->addWidget(label("L_Liste1", QStringLiteral("Im &Skript bereits aufgerufen"), called), 2, 0);
    grid->addWidget(label("L_Liste2", QStringLiteral("Im &Kontext des aktuellen Skripts vogesehen"), context), 2, 1);
    grid->addWidget(label("L_Liste3", QStringLiteral("An&zeige, Standardereignisse"), standard), 2, 2);
    grid->addWidget(called, 3, 0);
    grid->addWidget(context, 3, 1);
    grid->addWidget(standard, 3, 2);
    grid->addWidget(buttonStrip(), 4, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

QListWidget *EditLabelDialog::list(const char *name, const QStringList &entries)
{
    auto *l = new QListWidget(this);
    l->setObjectName(QLatin1String(name));
    l->addItems(entries);
    l->setMinimumSize(220, 160);
    // A click copies the entry into the name box.
    connect(l, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { m_name->setText(item->text()); });
    // Copies only while the list has the focus, so arrow keys copy, but current-item changes made
    // while another widget has the focus leave the name box alone.
    connect(l, &QListWidget::currentTextChanged, this, [this, l](const QString &t) {
        if (l->hasFocus() && !t.isEmpty())
            m_name->setText(t);
    });
    // Copies the entry and then calls confirm.
    connect(l, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        m_name->setText(item->text());
        confirm();
    });
    return l;
}

QWidget *EditLabelDialog::mainBox() const
{
    return m_name;
}

bool EditLabelDialog::store()
{
    // A name of only blanks is refused, and refuse's result becomes store's result. Otherwise the
    // text is stored untrimmed, so " Ende " keeps its blanks.
    if (TrimBlanks(m_name->text()).isEmpty())
        return refuse(m_name);
    m_buffers.body = m_name->text();
    return true;
}

} // namespace velmo
