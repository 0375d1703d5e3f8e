// "Schreibe in Datei" from several VelmoRun processes at once, and under a file-size limit.
#include "runtime/process_util.h"

#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

using namespace velmo::test;

namespace {

// Starts VelmoRun on each script; each waits for one line on its input, so all begin together.
QList<QProcess *> startTogether(const Sandbox &box, const QStringList &scripts, const QStringList &parameters)
{
    QList<QProcess *> processes;
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        auto *p = new QProcess;
        p->setProcessEnvironment(box.env);
        p->setWorkingDirectory(box.path("work"));
        p->start(binPath(QStringLiteral("VelmoRun")), {scripts[i], parameters[i]});
        EXPECT_TRUE(p->waitForStarted());
        processes << p;
    }
    for (QProcess *p : processes)
        p->write("\n");
    return processes;
}

void waitForAll(QList<QProcess *> &processes)
{
    for (QProcess *p : processes) {
        EXPECT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished();
        }
        delete p;
    }
    processes.clear();
}

} // namespace

// Appenders that all create the file, and an inserter rewriting it meanwhile: every line
// arrives once, and no empty line comes in between.
TEST(TextFileProcesses, AppendsAndInsertsFromSeveralProcessesLoseNothing)
{
    constexpr int kAppenders = 5, kLines = 120, kInserts = 40;
    Sandbox box;
    const QString file = box.path("work") + QStringLiteral("/gemeinsam.txt");
    const QString appender = box.path("work") + QStringLiteral("/anhaengen.vlm");
    const QString inserter = box.path("work") + QStringLiteral("/einfuegen.vlm");
    writeFile(appender, scriptText({
                            QStringLiteral("10\tX=Los?||"),
                            QStringLiteral("33\t|Z'I'S'1'E'%1'").arg(kLines),
                            QStringLiteral("8\t%1|P[CmdPara 1] Zeile [I]|A").arg(file),
                            QStringLiteral("34\t"),
                        }));
    writeFile(inserter, scriptText({
                            QStringLiteral("10\tX=Los?||"),
                            QStringLiteral("33\t|Z'I'S'1'E'%1'").arg(kInserts),
                            QStringLiteral("8\t%1|V[I]|V Z'1'").arg(file),
                            QStringLiteral("34\t"),
                        }));
    QStringList scripts, parameters;
    for (int i = 1; i <= kAppenders; ++i)
        scripts << appender, parameters << QString::number(i);
    scripts << inserter, parameters << QStringLiteral("-");
    QList<QProcess *> processes = startTogether(box, scripts, parameters);
    waitForAll(processes);

    const QList<QByteArray> lines = readFile(file).split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().isEmpty()); // the file ends with a line end
    QSet<QByteArray> seen;
    int empty = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray line = lines[i].chopped(lines[i].endsWith('\r') ? 1 : 0);
        if (line.isEmpty())
            ++empty;
        else
            EXPECT_FALSE(seen.contains(line)) << line.toStdString();
        seen.insert(line);
    }
    EXPECT_EQ(empty, 0);
    for (int p = 1; p <= kAppenders; ++p) {
        for (int i = 1; i <= kLines; ++i) {
            const QByteArray line = 'P' + QByteArray::number(p) + " Zeile " + QByteArray::number(i);
            EXPECT_TRUE(seen.contains(line)) << line.toStdString();
        }
    }
    for (int i = 1; i <= kInserts; ++i)
        EXPECT_TRUE(seen.contains('V' + QByteArray::number(i))) << i;
    EXPECT_EQ(seen.size(), kAppenders * kLines + kInserts);
}

// A file-size limit makes the append fail like a full disk: reported, no signal ends the run,
// and no half line stays in the file.
TEST(TextFileProcesses, FileSizeLimitIsAWriteFailure)
{
    Sandbox box;
    const QString file = box.path("work") + QStringLiteral("/log.txt");
    const QString script = box.path("work") + QStringLiteral("/gross.vlm");
    const QString longLine(8000, u'x');
    writeFile(script, scriptText({
                          QStringLiteral("33\t|Z'I'S'1'E'10'"),
                          QStringLiteral("8\t%1|[I] %2|A").arg(file, longLine),
                          QStringLiteral("34\t"),
                          QStringLiteral("8\t%1|Ende|A").arg(file),
                      }));
    // 40 blocks of 512 bytes: the third line does not fit; the answer "Ignorieren" goes on.
    const ProcessResult r = box.run(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), QStringLiteral("ulimit -f 40; exec \"$0\" \"$1\""),
                                     binPath(QStringLiteral("VelmoRun")), script},
                                    QString(), 20000, QByteArray(20, 'i').replace("i", "i\n"));
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("[Fehler beim Schreiben in Datei] Fehlschlag"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Datenträger voll"))) << r.err.toStdString();
    const QByteArray x = longLine.toLatin1();
    EXPECT_EQ(readFile(file), "1 " + x + "\r\n2 " + x + "\r\nEnde\r\n");
}
