// Menu lines to rows and back, and the check of the rows.
#include "menu_model.h"

#include "dialog_model.h"
#include "script/catalogue.h"
#include "script/params.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace velmo {

namespace {

struct MenuLine {
    QString menu, caption, id, options;
    bool opens = false;
};

// SplitOptions takes the option field off the parameters first. Then the menu field and the
// caption are taken up to each "|", and whatever remains is the ID. An S option marks an item that
// opens a submenu named by its ID.
MenuLine parse(const QString &params)
{
    MenuLine m;
    QString rest = params;
    SplitOptions(rest, m.options, true);
    TakeFirst(rest, m.menu, QStringLiteral("|"), true);
    TakeFirst(rest, m.caption, QStringLiteral("|"), true);
    m.id = rest;
    m.opens = HasOption(m.options, u'S');
    return m;
}


bool isSkippable(const ScriptLine &line)
{
    return line.Code == Cmd::Leer || line.Code == Cmd::Kommentar || (line.Flags & LineFlag::CommentedOut);
}

} // namespace

QString MenuRow::text() const
{
    // Indents by three characters per level. For example, "Neu" at level 2 reads "-  -  Neu".
    QString indent;
    for (int i = 0; i < level; ++i)
        indent += QStringLiteral("-  ");
    return indent + caption;
}

QVector<MenuRow> MenuRowsFromLines(const QVector<ScriptLine> &lines)
{
    // Commented-out menu lines and all other codes are dropped before any row is built.
    QVector<MenuLine> items;
    for (const ScriptLine &l : lines)
        if (l.Code == Cmd::AnzeigeMenue && !(l.Flags & LineFlag::CommentedOut))
            items.append(parse(l.Params));
    // The lines of each menu field in order, and the names that items open as submenus.
    QHash<QString, QVector<int>> byMenu;
    QSet<QString> submenus;
    for (int i = 0; i < items.size(); ++i) {
        // Names are case-folded, so "Datei" and "DATEI" count as the same menu or submenu.
        byMenu[items.at(i).menu.toCaseFolded()].append(i);
        if (items.at(i).opens && !items.at(i).id.isEmpty())
            submenus.insert(items.at(i).id.toCaseFolded());
    }
    // A line whose menu field names some item's submenu belongs below that item, not at the top.
    auto isChild = [&](int i) { return submenus.contains(items.at(i).menu.toCaseFolded()); };
    QVector<bool> placed(items.size(), false);
    QVector<MenuRow> rows;
    // Places one line at the given level, then places the unplaced lines of the submenu it opens
    // one level deeper, recursively and depth first.
    std::function<void(int, int)> place = [&](int i, int level) {
        placed[i] = true;
        const MenuLine &m = items.at(i);
        MenuRow row;
        row.level = level;
        row.caption = m.caption;
        row.id = m.id;
        bool hasC = false, hasD = false;
        row.checkCondition = OptionValue(m.options, u'C', &hasC);
        row.greyCondition = OptionValue(m.options, u'D', &hasD);
        // Both checked and checkKept come from whether a C option is present; checkKept tells
        // MenuLinesFromRows it may write the C condition as it was read.
        row.checked = hasC;
        row.checkKept = hasC;
        row.grey = hasD;
        rows.append(row);
        if (!m.opens || m.id.isEmpty())
            return;
        // Lines whose menu field names this item belong below it; each is placed once.
        for (int j : byMenu.value(m.id.toCaseFolded()))
            if (!placed[j])
                place(j, level + 1);
    };
    // Top-level menus in the order they first appear; a second pass places what a cycle of
    // submenus left over, so no line is lost.
    for (int pass = 0; pass < 2; ++pass) {
        // In pass 0, only lines that no submenu claims start a menu row. If two items open each
        // other's menus, both are claimed and skipped. Pass 1 then gives every line still unplaced
        // its own menu row.
        for (int i = 0; i < items.size(); ++i) {
            if (placed[i] || (pass == 0 && isChild(i)))
                continue;
            MenuRow menuRow;
            menuRow.caption = items.at(i).menu;
            rows.append(menuRow);
            for (int j : byMenu.value(items.at(i).menu.toCaseFolded()))
                if (!placed[j] && (pass == 1 || !isChild(j)))
                    place(j, 1);
        }
    }
    return rows;
}

QVector<ScriptLine> MenuLinesFromRows(const QVector<MenuRow> &rows)
{
    QVector<ScriptLine> lines;
    QString menu;
    QVector<QString> lastId; // lastId[L]: the ID of the last row at level L (a submenu's name)
    for (int i = 0; i < rows.size(); ++i) {
        const MenuRow &r = rows.at(i);
        // A menu row only sets the menu field for the items after it. lastId is reset so submenu
        // names never carry over into the next menu.
        if (r.level == 0) {
            menu = r.caption;
            lastId.clear();
            continue;
        }
        if (lastId.size() <= r.level)
            lastId.resize(r.level + 1);
        // A level-1 item writes its menu's caption in the menu field; a deeper item writes the ID
        // of the last row one level up. For example, Datei / Neu (mnuNeu) / X gives
        // "Datei|Neu|mnuNeu|S" and "mnuNeu|X||".
        const QString field = r.level == 1 ? menu : lastId.at(r.level - 1);
        // An item opens a submenu exactly when the next row is deeper; this is where S is written.
        const bool opens = i + 1 < rows.size() && rows.at(i + 1).level > r.level;
        QString options;
        if (opens)
            options += u'S';
        if (r.checked)
            options += OptionText(u'C', r.checkKept && !r.checkCondition.isEmpty() ? r.checkCondition
                                                                                  : QStringLiteral("1"));
        if (r.grey)
            options += OptionText(u'D', r.greyCondition);
        ScriptLine line;
        line.Code = Cmd::AnzeigeMenue;
        line.Params = field + u'|' + r.caption + u'|' + r.id + u'|' + options;
        lines.append(line);
        lastId[r.level] = r.id;
    }
    return lines;
}

std::optional<MenuProblem> CheckMenu(const QVector<MenuRow> &rows)
{
    QHash<QString, QVector<int>> byId;
    // Only items with an ID are indexed, case-folded, so duplicates can be found without regard to
    // case.
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).level > 0 && !rows.at(i).id.isEmpty())
            byId[rows.at(i).id.toCaseFolded()].append(i);
    for (int i = 0; i < rows.size(); ++i) {
        const MenuRow &r = rows.at(i);
        const bool hasNext = i + 1 < rows.size();
        // Problems come back in row order, and only the first one is returned. The duplicate check
        // reports the later row of a pair, and a level jump is reported at the row that jumps, for
        // example a level-3 row right after a level-1 row.
        if (r.level > 0 && hasNext && rows.at(i + 1).level > r.level && r.id.trimmed().isEmpty())
            return MenuProblem{i, QStringLiteral("Submenü muss eine ID haben"), true};
        // Only item IDs that are given count: the runtime numbers items without one itself.
        if (r.level > 0 && !r.id.isEmpty()) {
            const QVector<int> &same = byId.value(r.id.toCaseFolded());
            for (int j : same)
                if (j > i)
                    return MenuProblem{j, QStringLiteral("ID schon vergeben"), false};
        }
        if (hasNext && rows.at(i + 1).level > r.level + 1)
            return MenuProblem{i + 1, QStringLiteral("Ebene übersprungen"), false};
    }
    return std::nullopt;
}

ScriptLine NewMenuLine()
{
    ScriptLine line;
    line.Code = Cmd::AnzeigeMenue;
    // A new menu block starts with a single sample line in menu Datei.
    line.Params = QStringLiteral("&Datei|&Neu|mnuNeu|");
    return line;
}

MenuRange FindMenuBlock(const Script &script, int current)
{
    MenuRange range;
    const int count = script.LineCount();
    auto isMenu = [&](int i) {
        return script.line(i).Code == Cmd::AnzeigeMenue && !(script.line(i).Flags & LineFlag::CommentedOut);
    };
    // The block is the run of uncommented menu lines around the current line, with blank lines,
    // comments and commented-out lines allowed in between. first and last are the outermost menu
    // lines of that run. A current line in a stretch with no menu line, or any other line, gives a
    // new block with the sample line and existing false.
    if (current >= 0 && current < count && (isMenu(current) || isSkippable(script.line(current)))) {
        int first = -1, last = -1;
        for (int i = current; i >= 0 && (isMenu(i) || isSkippable(script.line(i))); --i)
            if (isMenu(i))
                first = i;
        for (int i = current; i < count && (isMenu(i) || isSkippable(script.line(i))); ++i)
            if (isMenu(i))
                last = i;
        if (first >= 0 && last >= first) {
            range.existing = true;
            range.first = first;
            range.last = last;
            // Only the menu lines of the range are collected; the blank and comment lines between
            // them are left out.
            for (int i = first; i <= last; ++i)
                if (isMenu(i))
                    range.lines.append(script.line(i));
            return range;
        }
    }
    range.lines.append(NewMenuLine());
    return range;
}

} // namespace velmo
