// Qt's own texts in the standard dialogs and menus follow the user's language and are German
// where the session names none or one Qt has no texts for.
#include "test_util.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Starts the probe program with the given LANG and returns its standard output. A null lang leaves
// LANG unset, and the offscreen platform lets the probe run without a display.
QString probeTexts(const QString &lang)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All four variables are removed because LC_ALL, LC_MESSAGES and LANGUAGE would otherwise take
    // precedence over LANG.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"})
        env.remove(QLatin1String(name));
    if (!lang.isNull())
        env.insert(QStringLiteral("LANG"), lang);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(VELMO_QT_TEXTS_PROBE), {});
    // On timeout the probe is killed and waited for so no process is left behind. The empty result
    // then makes every expected text fail.
    if (!probe.waitForFinished(30000)) {
        probe.kill();
        probe.waitForFinished();
        return {};
    }
    return QString::fromUtf8(probe.readAllStandardOutput());
}

TEST(QtTexts, StandardDialogsAndMenusSpeakTheUsersLanguageElseGerman)
{
    const QStringList german = {QStringLiteral("&Rückgängig"), QStringLiteral("Einf&ügen"),
                                QStringLiteral("Alles auswählen"), QStringLiteral("Datei&name:"),
                                QStringLiteral("Abbrechen"), QStringLiteral("&Ja")};
    const QStringList french = {QStringLiteral("&Annuler"), QStringLiteral("Co&ller"), QStringLiteral("&Oui")};
    // expected lists texts that must be shown; absent lists texts that must not be, such as the
    // English ones under C.
    const struct {
        QString lang;
        QStringList expected;
        QStringList absent;
    } cases[] = {
        {QStringLiteral("de_DE.UTF-8"), german, {QStringLiteral("&Undo"), QStringLiteral("Cancel")}},
        {QStringLiteral("de_AT.UTF-8"), german, {}},
        {QStringLiteral("C"), german, {QStringLiteral("&Undo"), QStringLiteral("Select All")}},
        {QStringLiteral("POSIX"), german, {}},
        {QString(), german, {}},
        // A language Qt has no texts for.
        {QStringLiteral("ia_FR.UTF-8"), german, {}},
        {QStringLiteral("fr_FR.UTF-8"), french, {QStringLiteral("&Rückgängig")}},
    };
    for (const auto &c : cases) {
        const QString texts = probeTexts(c.lang);
        // Tabs become line breaks too, so each text is its own list entry. QStringList::contains
        // then matches whole entries only, and "&Ja" cannot match inside a longer text.
        const QStringList lines = QString(texts).replace(u'\t', u'\n').split(u'\n');
        for (const QString &e : c.expected)
            EXPECT_TRUE(lines.contains(e)) << "LANG=" << c.lang.toStdString() << " lacks " << e.toStdString()
                                           << "\n" << texts.toStdString();
        for (const QString &a : c.absent)
            EXPECT_FALSE(lines.contains(a)) << "LANG=" << c.lang.toStdString() << " shows " << a.toStdString();
    }
}

} // namespace
