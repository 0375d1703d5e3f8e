/*
 * Turns errno values into classic error numbers with German texts. ErrorFromErrno picks the number
 * and then takes its text from ErrorText, so both fields of a SystemError always agree.
 */
#include "system_error.h"

#include <cerrno>

namespace velmo {

QString ErrorText(int number)
{
    switch (number) {
    // Number 0 has empty text, which is SystemError's no-error convention. Any number without its
    // own case gets the generic text at the end.
    case 0: return {};
    case 5: return QStringLiteral("Unzulässiger Prozeduraufruf oder ungültiges Argument");
    case 7: return QStringLiteral("Nicht genügend Speicher");
    case 52: return QStringLiteral("Dateiname oder -nummer falsch");
    case 53: return QStringLiteral("Datei nicht gefunden");
    case 55: return QStringLiteral("Datei bereits geöffnet");
    case 57: return QStringLiteral("Fehler beim Lesen oder Schreiben des Geräts");
    case 58: return QStringLiteral("Datei existiert bereits");
    case 61: return QStringLiteral("Datenträger voll");
    case 62: return QStringLiteral("Einlesen hinter Dateiende");
    case 67: return QStringLiteral("Zu viele Dateien");
    case 68: return QStringLiteral("Gerät nicht verfügbar");
    case 70: return QStringLiteral("Zugriff verweigert");
    case 71: return QStringLiteral("Datenträger nicht bereit");
    case 74: return QStringLiteral("Umbenennen bei Angabe unterschiedlicher Laufwerke nicht möglich");
    case 75: return QStringLiteral("Fehler beim Zugriff auf Pfad/Datei");
    case 76: return QStringLiteral("Pfad nicht gefunden");
    }
    return QStringLiteral("Anwendungs- oder objektdefinierter Fehler");
}

SystemError ErrorFromErrno(int e)
{
    int n;
    // Several errno values share one number: EROFS, EISDIR and ENAMETOOLONG all become 75. Any
    // errno without a case becomes 57, and 0 returns an empty SystemError.
    switch (e) {
    case 0: return {};
    case ENOENT: n = 53; break;
    case ENOTDIR: n = 76; break;
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case EBUSY: n = 70; break;
    case EEXIST: n = 58; break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: n = 61; break;
    case EMFILE:
    case ENFILE: n = 67; break;
    case EXDEV: n = 74; break;
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
    case ELOOP:
    case ENAMETOOLONG: n = 75; break;
    case ENODEV:
    case ENXIO: n = 68; break;
    case ENOMEM: n = 7; break;
    case EINVAL: n = 5; break;
    default: n = 57; break;
    }
    return {n, ErrorText(n)};
}

} // namespace velmo
