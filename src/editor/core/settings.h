// The editor's preferences in Velmo.INI, section "Velmo": every key with its default, and the
// window places (twips) that each window reads when it opens and writes when it closes.
#pragma once

#include <QString>

namespace velmo {

// One character per command code (position 1 = code 1); "-" marks a rare command.
QString DefaultHideString();

struct EditorSettings {
    QString Skript;                 // the last edited script (the start-up's FileName)
    int BlockIndent = 3;            // 0..12
    bool Indent = false;
    bool ZeigeBeschr = true;
    bool Sicherheitsabfrage = true;
    bool AutoAdd = true;
    int Slow = -5;                  // negative = slow motion off; the factor is |Slow|, 1..10
    bool CompileMini = false;       // read, never written
    QString Hide = DefaultHideString();
    bool DoHide = false;
    bool AppendNew = false;
    bool InsertAfter = false;
    double Raster = 0.5;            // millimetres
    int ColorBreak = 4, ColorREM = 2, ColorComment = 1, ColorLabels = 8, ColorReturn = 8; // palette 0..15
    bool ZeigeZeile = false;
};

// $XDG_CONFIG_HOME/velmo/Velmo.INI (the folder scripts reach as [WinDir]).
QString SettingsFilePath();

// A missing or unreadable file gives the defaults; values out of range are brought into range.
EditorSettings ReadSettings(const QString &path = SettingsFilePath());
// Writes every key except "CompileMini" in one go; "Skript" = fileName unless that is "NEU" or
// "NEU.VLM" (the old value then stays). Creates the folder. False when the file cannot be written.
bool WriteSettings(const EditorSettings &s, const QString &fileName, const QString &path = SettingsFilePath());

struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0; // twips
};
// K_X, K_Y, K_B, K_H; each missing key keeps the value of current. Non-sizeable windows ignore
// width and height.
WindowPlace ReadWindowPlace(const QString &key, const WindowPlace &current, const QString &path = SettingsFilePath());
// Nothing while minimised; width and height only for a sizeable window in normal state.
bool WriteWindowPlace(const QString &key, const WindowPlace &place, bool minimised, bool normal, bool sizeable,
                      const QString &path = SettingsFilePath());

} // namespace velmo
