// Building a small and a full executable of a 32000-line script that carries 10 MB of files.
// The counter "bytes" is the size of the built executable.
#include "builder/builder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

// A console host whose message box ends the process through qFatal, so a build that tries to ask
// the user stops the benchmark with the message text instead of waiting for an answer; the return
// after it is not reached.
class NoDialogs : public ConsoleHost {
public:
    int messageBox(const QString &text, const QString &, Buttons, Icon, int = 0) override
    {
        qFatal("unexpected message: %s", qPrintable(text));
        return Answer::Ok;
    }
};

void BM_BuildExecutable(benchmark::State &st)
{
    QTemporaryDir dir;
    Script s;
    // The script file and the ten carried files below are placed in the same temporary folder, and
    // the carried files are listed by bare name.
    s.header.FileName = dir.filePath(QStringLiteral("gross.vlm"));
    s.header.Title = QStringLiteral("Groß");
    // Every third line (i = 0, 3, 6, …) gets code 22 and the rest code 3, so 10667 of the 32000
    // lines carry code 22.
    for (int i = 0; i < 32000; ++i)
        s.appendLine({i % 3 == 0 ? 22 : 3, QStringLiteral("Zeile %1 mit [Platzhalter] und Text|I1").arg(i), 0});
    // Ten carried files of 1 MB.
    QByteArray block(1 << 20, '\0');
    // Each byte is the low eight bits of i * 7, so the block is not all zeros; for example i = 40
    // gives 280, stored as 24.
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 7);
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("bild%1.bmp").arg(i);
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(block);
        s.header.ResourceFiles << name;
    }
    BuildSettings settings;
    // Arg(1) runs the small build and Arg(0) the full one.
    settings.small = st.range(0) != 0;
    settings.search.scriptFile = s.header.FileName;
    NoDialogs host;
    const QString target = dir.filePath(QStringLiteral("gross"));
    // Each iteration builds to the same target path, and any outcome other than Built marks the
    // run as failed.
    for (auto _ : st)
        if (BuildExecutableAs(s, host, settings, target) != BuildOutcome::Built)
            st.SkipWithError("not built (VelmoStub and VelmoRun must be built beside the benchmark)");
    // The size is read after the loop, from the file the last iteration wrote.
    st.counters["bytes"] = double(QFileInfo(target).size());
    st.SetLabel(settings.small ? "small" : "full");
}
BENCHMARK(BM_BuildExecutable)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
