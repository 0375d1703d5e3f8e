// The command catalogue: one entry per command code, and the plug-in registry for codes outside it.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

namespace velmo {

// Command codes as stored in script files. Code 9 no longer exists (converted on load).
namespace Cmd {
enum : int {
    Leer = 0,
    Kommentar = 1,
    Video = 2,
    Meldung = 3,
    Starte = 4,
    Beende = 5,
    GeheZu = 6,
    Bearbeite = 7,
    SchreibeInDatei = 8,
    Eingabe = 10,
    Verzeichnis = 11,
    DateiKopieren = 12,
    RegLesen = 13,
    Soundeffekt = 14,
    Zeichne = 15,
    DateiAendern = 16,
    Sonst = 17,
    EndeWenn = 18,
    Marke = 19,
    Tasten = 20,
    WindowsEnde = 21,
    Setze = 22,
    Pfadwahl = 23,
    Dateiwahl = 24,
    FehlerZeigen = 25,
    RegSchreiben = 26,
    IniLesen = 27,
    IniSchreiben = 28,
    Wenn = 29,
    SetzeFenster = 30,
    Warte = 31,
    WindowsSchrift = 32,
    SchleifeAb = 33,
    SchleifeBis = 34,
    DateiSuchen = 35,
    Drucke = 36,
    Mauszeiger = 37,
    AnzeigeElement = 38,
    Anzeigefenster = 39,
    Ausgabe = 40,
    Status = 41,
    WaehleGruppe = 42,
    StartmenueEintrag = 43,
    Aufruf = 44,
    Zurueck = 45,
    SeriellIO = 46,
    LeseAusDatei = 47,
    DdeSenden = 48,
    SchriftWaehlen = 49,
    AnzeigeMenue = 50,
    DruckeBild = 51,
    AnzeigeListe = 52,
    ExterneFunktion = 53,
    PopupMenue = 54,
    Variablen = 55,
    TaskleistenSymbol = 56,
    Last = 56,
};
}

// Kind bits: how a line takes part in blocks and editing.
namespace Kind {
enum : quint16 {
    EditableMayBeEmpty = 1,
    Editable = 2,
    OpensIf = 4,
    ClosesIf = 8,
    Branch = 16,
    OpensLoop = 32,
    ClosesLoop = 64,
};
}

struct CommandInfo {
    QString Name;
    QString DefaultParams;
    QString ParamFormat;
    QString OptionTemplate;
    QString Description;
    quint16 Kind = 0;
};

// True for the codes 1..56 that the catalogue defines (9 is not one of them).
bool IsCatalogueCode(int code);

class PluginRegistry;

// Catalogue entry for a code; codes outside the catalogue ask the plug-in registry, when one
// is given (kind 2).
CommandInfo GetCommandInfo(int code, const PluginRegistry *plugins = nullptr);

// A plug-in command object for a code outside the catalogue. Every call into it may fail;
// callers ignore failures.
class PluginCommand {
public:
    virtual ~PluginCommand() = default;
    virtual void Init() {}
    virtual void ComParas(QString & /*name*/, QString & /*defaultParams*/, QString & /*paramFormat*/,
                          QString & /*optionTemplate*/, QString & /*description*/) {}
    virtual void Execute(QString & /*params*/) {}
    virtual int Edit(QString & /*params*/) { return 0; }
    virtual void GetShowLine(QStringList & /*fields*/, QString & /*a*/, QString & /*b*/) {}
};

// Keyed by "C" + code; one per interpreter. Nothing registers objects, so it stays empty
// unless a test fills it.
class PluginRegistry {
public:
    static QString keyFor(int code);

    void add(int code, std::shared_ptr<PluginCommand> command);
    void clear();
    PluginCommand *find(int code) const;
    bool isEmpty() const { return m_commands.empty(); }

    void initAll();
    void execute(int code, QString &params);
    int edit(int code, QString &params);
    void getShowLine(int code, QStringList &fields, QString &a, QString &b);

private:
    // Keeps the object alive while it runs, even if it clears the registry meanwhile.
    std::shared_ptr<PluginCommand> findShared(int code) const;

    std::map<QString, std::shared_ptr<PluginCommand>> m_commands;
};

} // namespace velmo
