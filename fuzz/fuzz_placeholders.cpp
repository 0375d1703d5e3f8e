// libFuzzer target for placeholder expansion. First byte 0 mod 3: the input is mapped onto
// brackets, "$" and a few variable names and compared with a plain re-scanning implementation of
// the algorithm. 1 mod 3: the input as UTF-8 with every placeholder of the interpreter, checked
// for crashes and hangs (no display is attached and dialogs are off: the display's placeholders,
// printer ones and element properties are not reached here; desktop ones see the null desktop).
// 2 mod 3: the input mapped onto brackets, names, pure functions, formats and carets; the prepared
// expansion must give what the full scan gives.
#include "interpreter/interpreter.h"
#include "platform/host.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace velmo;

namespace {

struct Fixture {
    ScriptedHost host;
    Interpreter ip{&host};
    QHash<QString, QString> values; // what the reference sees
    QTemporaryDir temp;
};

Fixture *fixture = nullptr;

const std::pair<const char *, const char *> kVariables[] = {
    {"A", "[B]"},     {"B", "x[C]"},  {"C", "5"},          {"A$", "[B"},   {"B$", "]x"},
    {"C$", "[A]"},    {"AB", "[A"},   {"BA", "C]"},        {"A B", "[C]$"}, {"X", "[A$][B$]"},
    {"CC", "[CC]"},   {"XX", "x[XX]"}, {"AA", "[A][B][C]"}, {"$", "[$]$"},
};

// The algorithm as written: rebuild the text after every replacement, search from the start
// position again. Gives up (returns false) after `limit` replacements.
bool reference(const QHash<QString, QString> &values, QString &text, int limit)
{
    qsizetype pos = 0;
    for (int count = 0;; ++count) {
        const qsizetype close = text.indexOf(u']', pos);
        if (close < 0)
            return true;
        const qsizetype open = text.lastIndexOf(u'[', close);
        if (open < 0)
            return true;
        QString inner = text.mid(open + 1, close - open - 1);
        const bool raw = inner.endsWith(u'$');
        while (inner.endsWith(u' '))
            inner.chop(1);
        const QString value = values.value(inner.toUpper());
        text = text.left(open) + value + text.mid(close + 1);
        if (raw)
            pos = open + value.size();
        if (count >= limit)
            return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    fixture = new Fixture;
    qputenv("TEMP", fixture->temp.path().toLocal8Bit());
    for (const auto &[name, value] : kVariables) {
        fixture->ip.SetVariable(QString::fromUtf8(name), QString::fromUtf8(value));
        fixture->values.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    Interpreter &ip = fixture->ip;
    if (data[0] % 3 == 2) {
        static const char *const tokens[] = {"[", "]", "$", "A", "B", "C", "X", " ", "Links 1,", "Rechne 1+",
                                             "\xc2\xa7" "0", "^m", "Mitte 2,", "Hex ", "(", ")", "CC", "[A$]"};
        QString text;
        for (size_t k = 1; k < size; ++k)
            text += QString::fromUtf8(tokens[data[k] % std::size(tokens)]);
        QString full = text;
        ip.ExpandPlaceholders(full, true);
        QString planned;
        ip.ExpandPrepared(PlanExpansion(text), planned, true);
        if (planned != full) {
            fprintf(stderr, "text:    %s\nfull:    %s\nplanned: %s\n", qPrintable(text), qPrintable(full),
                    qPrintable(planned));
            std::abort();
        }
    } else if (data[0] % 3 == 0) {
        static const char alphabet[] = "[]$ABCX ";
        QString text;
        for (size_t k = 1; k < size; ++k)
            text += QChar(alphabet[data[k] % 8]);
        QString expected = text;
        const bool finished = reference(fixture->values, expected, 2000);
        ip.ExpandPlaceholders(text, true);
        if (finished && text != expected)
            std::abort();
    } else {
        QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
        ip.ExpandPlaceholders(text, true);
        if (!ip.TempFileHandedOut.isEmpty()) {
            QFile::remove(ip.TempFileHandedOut);
            ip.TempFileHandedOut.clear();
        }
    }
    fixture->host.shown.clear();
    return 0;
}
