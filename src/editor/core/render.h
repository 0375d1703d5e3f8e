// The readable German text of script lines: the phrase of one line, the row text with block
// indentation, and the colour and icon of a row.
#pragma once

#include "script/script.h"

#include <QString>
#include <QVector>

namespace velmo {

class PluginRegistry;

struct EditorSettings;

// The phrase shown after the command name. Empty params or format give params unchanged;
// a code without a rule shows its raw params. Never throws.
// Codes beyond the catalogue are asked of plugins, the interpreter's registered commands.
QString RenderLine(int code, const QString &params, PluginRegistry *plugins = nullptr);
QString RenderLine(int code, const QString &format, const QString &params, PluginRegistry *plugins = nullptr);

// The command name as the palette and the list show it (cached catalogue; plug-ins asked).
QString CommandName(int code, PluginRegistry *plugins = nullptr);
// The catalogue's kind bits of a code (cached).
quint16 CommandKind(int code, PluginRegistry *plugins = nullptr);

struct RowTextOptions {
    int blockIndent = 3;
    bool indent = false;
    PluginRegistry *plugins = nullptr;
};
// Prefix + name [+ "  " + RenderLine]; depth is the row's entry of BlockDepths.
QString RowText(const ScriptLine &line, int depth, const RowTextOptions &o);
QString RowText(const Script &script, int index, int depth, const RowTextOptions &o);

// Block depth of every row 0..LineCount() (the trailing row included) in one pass; the depth a
// row is drawn at. Commented-out lines never change the depth.
QVector<int> BlockDepths(const Script &script);
// The depth before the next line, given the depth before this one.
int DepthAfter(const ScriptLine &line, int depthBefore);
// The depth this line is drawn at, given the depth before it.
int DrawDepth(const ScriptLine &line, int depthBefore);

struct RowLook {
    int colour = 0; // palette index 0..15
    enum Icon { None, Stop, Next } icon = None;
};
RowLook LineLook(const ScriptLine &line, const EditorSettings &s);

} // namespace velmo
