// "Reg. lesen" and "Reg. schreiben" on the registry store; failures leave the result empty
// and the store unchanged, silently.
#include "registry.h"

#include "interpreter/expression.h"
#include "script/encoding.h"
#include "script/params.h"

#include <QtEndian>
#include <cmath>

namespace velmo {

namespace {

// Separates key, value name and the trailing root letter or options.
const QString kSep = QStringLiteral("|");
// Values longer than the read buffer read as empty, as the query into it fails.
constexpr qsizetype kReadBuffer = 1000;

// Each root is found either by a key prefix or by its one-letter option. The table order decides
// which prefix is tried first.
struct RootLetter {
    char letter;
    const char *prefix;
    RegistryRootKey root;
};
constexpr RootLetter kRoots[] = {
    {'R', "HCR\\", RegistryRootKey::ClassesRoot},   {'U', "HCU\\", RegistryRootKey::CurrentUser},
    {'M', "HLM\\", RegistryRootKey::LocalMachine},  {'S', "HKU\\", RegistryRootKey::Users},
    {'C', "HCC\\", RegistryRootKey::CurrentConfig}, {'D', "HDD\\", RegistryRootKey::DynData},
};

bool isStringType(int type)
{
    // Data of these types is read as UTF-8. Every other non-DWORD type goes through FromAnsi.
    return type == RegType::String || type == RegType::ExpandString || type == RegType::MultiString;
}

} // namespace

RegistryRootKey RegistryRoot(const QString &letter, QString &key)
{
    // A prefix in the key wins over the letter: "HLM\Software" with letter U gives the local
    // machine root and key "Software".
    for (const RootLetter &r : kRoots) {
        const QLatin1String prefix(r.prefix);
        if (key.startsWith(prefix, Qt::CaseInsensitive)) {
            key.remove(0, prefix.size());
            return r.root;
        }
    }
    // The letter must be exactly one character after trimming. Empty or longer text falls through
    // to the classes root.
    const QString l = TrimBlanks(letter);
    for (const RootLetter &r : kRoots) {
        if (l.size() == 1 && l[0].toUpper() == QLatin1Char(r.letter))
            return r.root;
    }
    return RegistryRootKey::ClassesRoot;
}

void ExecRegLesen(Interpreter &interp, Exec &exec)
{
    QString rest = exec.params;
    QString name;
    SplitResultVariable(rest, name);
    name = TrimBlanks(name);
    QString key, valueName;
    // After the two TakeFirst calls, whatever is left in rest is read as the root letter.
    TakeFirst(rest, key, kSep, true);
    TakeFirst(rest, valueName, kSep, true);
    const RegistryRootKey root = RegistryRoot(rest, key);

    QString result;
    RegistryStore store;
    const auto value = store.value(root, key, valueName);
    // A missing value, or one over kReadBuffer bytes, leaves result empty. The variable is still
    // set, so its previous content is replaced by empty text.
    if (value && value->data.size() <= kReadBuffer) {
        // A four-byte DWORD reads as signed little-endian: bytes FF FF FF FF give -1.
        if (value->type == RegType::DWord && value->data.size() == 4) {
            result = QString::number(qFromLittleEndian<qint32>(value->data.constData()));
        } else if (!value->data.isEmpty()) {
            // The last byte is dropped as the terminator before decoding, whatever the type.
            const QByteArray bytes = value->data.left(value->data.size() - 1);
            result = isStringType(value->type) ? QString::fromUtf8(bytes) : FromAnsi(bytes);
            result.remove(u'"');
        }
    }
    interp.SetVariable(name, result);
}

void ExecRegSchreiben(Interpreter &interp, Exec &exec)
{
    QString data = exec.params;
    QString key, valueName, options;
    TakeFirst(data, key, kSep, true);
    TakeFirst(data, valueName, kSep, true);
    // The data may hold "|" itself; the options are the last field.
    SplitOptions(data, options, true);
    options = TrimBlanks(options);
    // Only the first option character can name the root, so the root letter has to come before L,
    // W or B.
    const RegistryRootKey root = RegistryRoot(options.left(1), key);

    RegistryStore store;
    // With L, an empty value name deletes the whole key; otherwise only that value goes.
    if (options.contains(u'L')) {
        if (key.isEmpty()) {
            interp.ReportError(QStringLiteral("Es wurde kein Schlüssel zum Löschen angegeben!"),
                               QStringLiteral("- Ungültiger Löschbefehl"));
            return;
        }
        if (valueName.isEmpty())
            store.deleteKey(root, key);
        else
            store.deleteValue(root, key, valueName);
        return;
    }

    RegistryValue value;
    value.name = valueName;
    if (options.contains(u'W')) {
        // Rounded half to even, as the conversion to a 32-bit integer does; out of range writes nothing.
        const double number = std::nearbyint(interp.Calculate(data));
        // Example: 3e9 lies beyond the 32-bit range, so nothing is written. An infinite or NaN
        // result is dropped the same way.
        if (!std::isfinite(number) || number < -2147483648.0 || number > 2147483647.0)
            return;
        value.type = RegType::DWord;
        value.data = RegistryDWordData(qint32(number));
    } else if (options.contains(u'B')) {
        value.type = RegType::Binary;
        value.data = ToAnsi(data);
    } else {
        value.type = RegType::String;
        value.data = RegistryStringData(data);
    }
    store.setValue(root, key, value);
}

} // namespace velmo
