// Editing operations over the whole script that need no widgets: search, search and replace,
// the German-English translation list, and the page layout of the printout.
#pragma once

#include "document.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace velmo {

// The text a row shows in the list (index 0..LineCount()).
using RowTextFunction = std::function<QString(int)>;

// The first line from `from` on (up to LineCount() - 1) whose command name + TAB + parameters,
// or else whose row text, holds term (case-blind); -1 when none.
int FindLine(const Script &script, const QString &term, int from, const RowTextFunction &rowText);

// Why a search-and-replace input is refused; empty when it is fine.
QString ReplaceTermProblem(const QString &term);
QString ReplacementProblem(const QString &replacement);

// Replaces every occurrence of term (case-blind) in the parameters of every line. Only lines
// whose parameters really change count; they are changed as one undo step "Änderung" and the
// script is marked changed. Returns the number of changed lines.
int ReplaceInScript(EditorDocument &document, const QString &term, const QString &replacement);

struct TranslationPair {
    QString german;
    QString english;
};

// "VMTrans.lst": one "German;English" pair a line, split at the first ";" (not the first
// character), both sides trimmed. The first pair is a heading and is left out. A missing or
// unreadable file gives no pairs. UTF-8 when the file is valid UTF-8, else Windows-1252.
QVector<TranslationPair> ReadTranslationList(const QString &path);
// Where the list is looked for: the program folder, $XDG_DATA_HOME/velmo, then the installed
// data folders. Empty when there is none.
QString FindTranslationList(const QString &programDir);
QStringList TranslationListFolders(const QString &programDir);

// Replaces each pair's one side by the other in the parameters of every line that is not a
// comment; toEnglish finds the German side. One undo step, the script marked changed when
// anything changed. Returns the number of changed lines.
int TranslateScript(EditorDocument &document, const QVector<TranslationPair> &pairs, bool toEnglish);

// ---- printout ----

inline constexpr int kPrintLinesPerPage = 60;

// Page count of the print dialog: the integer part of lines / 60 + 0.99.
int PrintPageCount(int lineCount);

struct PrintRow {
    QString text;
    bool italic = false; // comment lines
};

struct PrintPage {
    int number = 1;      // printed in the footer as "- n -"
    QVector<PrintRow> rows;
};

// Lines first..last (0-based, inclusive) in pages of 60, numbered from firstPageNumber. Each
// page gets its heading and one footer when drawn; no page is left empty.
QVector<PrintPage> LayoutPrintout(const Script &script, int first, int last, int firstPageNumber,
                                  const RowTextFunction &rowText);

// The heading of every page: the title, then "   (" + file name + ")".
QString PrintHeading(const ScriptHeader &header);

} // namespace velmo
