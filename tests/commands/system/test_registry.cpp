// "Reg. lesen" and "Reg. schreiben" through the interpreter on a store in a temporary XDG tree.
#include "commands/system/registry.h"
#include "dialog_test_util.h"
#include "platform/registry_store.h"
#include "test_xdg_sandbox.h"

using namespace velmo;
using namespace velmo::test;

namespace {

// Drives registry write and read script lines through ScriptRun and checks both the variables the
// reads set and what RegistryStore holds afterwards. Each test gets a fresh XdgSandbox, and a
// RegistryStore built with no path inside a test sees the data the interpreter wrote there.
// ScriptedHost records every message in shown and hands out queued answers, which the delete tests
// use.
class Registry : public ::testing::Test {
protected:
    XdgSandbox sandbox;
    ScriptedHost host;
    ScriptRun r{host};
};

} // namespace

TEST_F(Registry, RootFromPrefixOrLetter)
{
    // RegistryRoot takes key by reference and rewrites it to rest, the path without any root
    // prefix it recognised.
    struct Case {
        const char *letter, *key, *rest;
        RegistryRootKey root;
    };
    // A root prefix in the key wins over the letter, case-insensitively; "HDD" has no backslash,
    // so it stays part of the path; lowercase "c" still counts, while "UL" and "" both fall back
    // to ClassesRoot.
    const Case cases[] = {
        {"R", "HCU\\Software\\X", "Software\\X", RegistryRootKey::CurrentUser},
        {"U", "hlm\\A", "A", RegistryRootKey::LocalMachine},
        {"M", "Software", "Software", RegistryRootKey::LocalMachine},
        {"S", "HKU\\", "", RegistryRootKey::Users},
        {"c", "X", "X", RegistryRootKey::CurrentConfig},
        {"D", "HDD", "HDD", RegistryRootKey::DynData},
        {"UL", "X", "X", RegistryRootKey::ClassesRoot},
        {"", "X", "X", RegistryRootKey::ClassesRoot},
    };
    for (const Case &c : cases) {
        QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(RegistryRoot(QString::fromLatin1(c.letter), key), c.root) << c.letter << " " << c.key;
        EXPECT_EQ(key, QString::fromLatin1(c.rest));
    }
}

TEST_F(Registry, WritesAndReadsEachType)
{
    // The quotes in the first value are dropped when stored; W turns 2+3 into 5 and even with B
    // stores -1 as four bytes; 2.5 is truncated; an empty value name reads the default value;
    // 9999999999 is not stored at all.
    r.run({
        "26\tHCU\\Software\\X|Y|sag \"hallo\"|R",
        "13\tA=Software\\X|y|U",
        "13\tB=HCU\\Software\\X|Y|R",
        "13\tC=Software\\X|Y|R",
        "26\tSoftware\\X|Zahl|2+3|UW",
        "13\tD=Software\\X|Zahl|U",
        "26\tSoftware\\X|Minus|-1|UWB",
        "13\tE=Software\\X|Minus|U",
        "26\tSoftware\\X|Halb|2.5|UW",
        "13\tF=Software\\X|Halb|U",
        "26\tSoftware\\X|Bytes|ABÄ€|UB",
        "13\tG=Software\\X|Bytes|U",
        "26\tSoftware\\X||Vorgabe|U",
        "13\tH=Software\\X||U",
        "26\tSoftware\\X|Zuviel|9999999999|UW",
        "13\tI=Software\\X|Zuviel|U",
        "13\tJ=Software\\Fehlt|Y|U",
    });
    // Reads of missing names or keys leave empty variables without stopping the run.
    EXPECT_TRUE(r.ranToEnd());
    // Read with lowercase y and letter U from a path written with HCU and R, so value names match
    // case-insensitively and U selects CurrentUser.
    EXPECT_EQ(r.var("A"), "sag hallo");
    EXPECT_EQ(r.var("B"), "sag hallo");
    // R without a prefix reads another root, where nothing was written.
    EXPECT_EQ(r.var("C"), "");
    EXPECT_EQ(r.var("D"), "5");
    EXPECT_EQ(r.var("E"), "-1");
    EXPECT_EQ(r.var("F"), "2");
    // Binary reads lose their last byte like every non-DWORD value.
    EXPECT_EQ(r.var("G"), "ABÄ");
    EXPECT_EQ(r.var("H"), "Vorgabe");
    EXPECT_EQ(r.var("I"), "");
    EXPECT_EQ(r.var("J"), "");

    RegistryStore store;
    // Checks the stored bytes directly, since reads drop the last byte of non-DWORD data.
    const auto bytes = store.value(RegistryRootKey::CurrentUser, "Software\\X", "Bytes");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->type, RegType::Binary);
    EXPECT_EQ(bytes->data, QByteArray("AB\xC4\x80"));
    const auto dword = store.value(RegistryRootKey::CurrentUser, "Software\\X", "Minus");
    ASSERT_TRUE(dword.has_value());
    EXPECT_EQ(dword->data, QByteArray("\xFF\xFF\xFF\xFF"));
    EXPECT_FALSE(store.value(RegistryRootKey::CurrentUser, "Software\\X", "Zuviel").has_value());
}

TEST_F(Registry, ReadsAtMostTheBuffer)
{
    // 999 characters and the terminating NUL fill the 1000 bytes exactly.
    const QString fits(999, u'x');
    // The second value is one character longer than fits, so reading it yields nothing instead of
    // a cut string.
    r.run({"26\tLang|a|" + fits + "|U", "26\tLang|b|" + fits + "y|U", "13\tA=Lang|a|U", "13\tB=Lang|b|U"});
    EXPECT_EQ(r.var("A"), fits);
    EXPECT_EQ(r.var("B"), "");
}

TEST_F(Registry, DeletesValuesAndKeysWithoutSubkeys)
{
    // L deletes the named value, or the whole key when the value field is empty.
    r.run({
        "26\tSoftware\\Firma\\Prog|a|1|U",
        "26\tSoftware\\Firma\\Prog|b|2|U",
        "26\tHCU\\Software\\Firma\\Prog|a||RL",
        "13\tA=Software\\Firma\\Prog|a|U",
        "13\tB=Software\\Firma\\Prog|b|U",
        "26\tSoftware\\Firma|||UL",
        "13\tC=Software\\Firma\\Prog|b|U",
        "26\tSoftware\\Firma\\Prog|||UL",
        "13\tD=Software\\Firma\\Prog|b|U",
    });
    EXPECT_TRUE(r.ranToEnd());
    // Refusing to delete a key that has subkeys shows no message.
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_EQ(r.var("A"), "");
    // Deleting value a leaves its sibling b in place.
    EXPECT_EQ(r.var("B"), "2");
    EXPECT_EQ(r.var("C"), "2") << "a key with subkeys stays";
    EXPECT_EQ(r.var("D"), "");
    RegistryStore store;
    EXPECT_FALSE(store.keyExists(RegistryRootKey::CurrentUser, "Software\\Firma\\Prog"));
    EXPECT_TRUE(store.keyExists(RegistryRootKey::CurrentUser, "Software\\Firma"));
}

TEST_F(Registry, DeleteWithoutKeyIsReported)
{
    host.queueAnswer(Answer::Ignore);
    // The first line lacks a key and the second names only a root; both are reported with the same
    // message.
    r.run({"26\t|Wert||UL", "26\tHCU\\|||L"});
    ASSERT_EQ(host.shown.size(), 2);
    EXPECT_EQ(host.shown[0].title, "Fehler - Ungültiger Löschbefehl");
    EXPECT_TRUE(host.shown[0].text.startsWith("Es wurde kein Schlüssel zum Löschen angegeben!"));
    // Abort on the second report ends the run.
    EXPECT_FALSE(r.ranToEnd());
}

TEST_F(Registry, ScriptTextNeverBecomesSql)
{
    const QString evil = "x'); DROP TABLE vals; --";
    // The quotes, semicolons and dashes must come back unchanged from the key, the name and the
    // value alike.
    r.run({"26\tSoftware\\" + evil + "|" + evil + "|" + evil + "|U", "13\tA=Software\\" + evil + "|" + evil + "|U",
           "26\tSoftware\\B|%|1|U", "26\tSoftware\\B|_|2|U", "13\tB=Software\\B|%|U"});
    EXPECT_EQ(r.var("A"), evil);
    // % and _ are plain names, so reading % returns its own value and not the one stored under _.
    EXPECT_EQ(r.var("B"), "1");
}
