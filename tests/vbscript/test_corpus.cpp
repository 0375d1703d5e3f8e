// Snippets of the kind users paste, each with the message boxes it must show ("'> " lines) and
// the answers it gets to input boxes ("'< " lines), run under a German locale.
#include "vbscript_fixture.h"

#include "test_util.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace velmo::vbscript::test {
namespace {

TEST(VbCorpus, EverySnippetShowsWhatItSays)
{
    velmo::test::LocaleGuard locale(QLocale::German);
    const QDir dir(QStringLiteral(VELMO_SOURCE_DIR "/tests/vbscript/corpus"));
    const QStringList files = dir.entryList({QStringLiteral("*.vbs")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 30);
    for (const QString &file : files) {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(f.readAll());
        QStringList expected;
        RecordingCallbacks cb;
        cb.vars.insert(QStringLiteral("eingabe"), QStringLiteral("42"));
        for (QString line : source.split(u'\n')) {
            line.remove(u'\r');
            if (line.startsWith(QLatin1String("'> ")))
                expected << line.mid(3);
            else if (line.startsWith(QLatin1String("'< ")))
                cb.inputs << line.mid(3);
        }
        Engine engine(cb);
        ScriptError error;
        EXPECT_TRUE(engine.addCode(source, &error))
            << file.toStdString() << ": " << error.description.toStdString() << " line " << error.line;
        QStringList shown;
        for (const QString &s : cb.shown)
            shown << QString(s).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
        EXPECT_EQ(shown, expected) << file.toStdString();
    }
}

} // namespace
} // namespace velmo::vbscript::test
