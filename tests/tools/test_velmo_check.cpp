// VelmoCheck as a process on the fixture scripts next to this file: the listing, the JSON form
// and the exit codes.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An exit code of -1 means the run did not end normally; out and err hold the whole decoded output
// and error streams.
struct CheckRun {
    int exitCode = -1;
    QString out, err;
};

// VELMO_SOURCE_DIR must expand to a quoted path so it joins the string literal.
const QString kFixtures = QStringLiteral(VELMO_SOURCE_DIR "/tests/tools/velmo_check");

CheckRun runCheck(const QStringList &args, const QString &folder = kFixtures)
{
    QProcess p;
    // The working directory is the fixture folder, so the tool gets plain file names and reports
    // them that way.
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(VELMO_BIN_DIR "/VelmoCheck"), args);
    // Closing standard input keeps the tool from waiting on it.
    p.closeWriteChannel();
    // A run still going after 30 seconds is killed; the crash exit that follows becomes -1 below
    // and fails any expected code.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString fixtureText(const QString &name)
{
    QFile f(kFixtures + u'/' + name);
    // A missing fixture gives an empty text, which matches only an empty listing.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(VelmoCheck, ExitCodesAndListing)
{
    struct Case {
        QStringList args;
        int exitCode;
        QString out;
    };
    // 0 means no problems, 1 means problems were found, and 2 means an unreadable file or no file
    // at all; the listing goes to standard output whatever the code is.
    const Case cases[] = {
        {{QStringLiteral("clean.vlm")}, 0, QString()},
        {{QStringLiteral("problems.vlm")}, 1, fixtureText(QStringLiteral("problems.txt"))},
        // Several files: problems of each, in the order given.
        {{QStringLiteral("clean.vlm"), QStringLiteral("problems.vlm")}, 1, fixtureText(QStringLiteral("problems.txt"))},
        // A file that cannot be read wins over problems found in others.
        {{QStringLiteral("problems.vlm"), QStringLiteral("fehlt.vlm")}, 2, fixtureText(QStringLiteral("problems.txt"))},
        {{}, 2, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CheckRun r = runCheck(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
    }
    // The read failure goes to standard error, which is why the listing in the table above stays
    // equal to problems.txt.
    const CheckRun missing = runCheck({QStringLiteral("fehlt.vlm")});
    EXPECT_EQ(missing.err, QStringLiteral("fehlt.vlm: Datei kann nicht gelesen werden\n"));
}

TEST(VelmoCheck, JsonForTools)
{
    const CheckRun r = runCheck({QStringLiteral("--json"), QStringLiteral("problems.vlm"), QStringLiteral("fehlt.vlm")});
    EXPECT_EQ(r.exitCode, 2);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    const QJsonArray list = doc.array();
    // Seven problems from problems.vlm and one unreadable entry for fehlt.vlm, in the order the
    // files were given.
    ASSERT_EQ(list.size(), 8);
    const QJsonObject first = list.at(1).toObject();
    EXPECT_EQ(first.value(QStringLiteral("file")).toString(), QStringLiteral("problems.vlm"));
    EXPECT_EQ(first.value(QStringLiteral("line")).toInt(), 2);
    EXPECT_EQ(first.value(QStringLiteral("kind")).toString(), QStringLiteral("structure"));
    EXPECT_EQ(first.value(QStringLiteral("message")).toString(), QStringLiteral("Label 'Nirgends' für GeheZu fehlt!"));
    QStringList kinds;
    for (const QJsonValue &v : list)
        kinds << v.toObject().value(QStringLiteral("kind")).toString();
    EXPECT_EQ(kinds, QStringList({"structure", "structure", "unused-label", "unknown-command", "unknown-option",
                                  "structure", "structure", "unreadable"}));
}

TEST(VelmoCheck, FolderGivenInsteadOfAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ordner.vlm")));
    // Runs inside the temporary folder so the name resolves to the folder; a folder must count as
    // unreadable, with exit code 2.
    const CheckRun r = runCheck({QStringLiteral("ordner.vlm")}, dir.path());
    EXPECT_EQ(r.exitCode, 2);
}
