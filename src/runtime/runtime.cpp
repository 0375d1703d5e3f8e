// VelmoRun's start-up: command line, built executables, carried files, end of the program.
#include "runtime.h"

#include "script/encoding.h"
#include "script/executable.h"
#include "script/params.h"
#include "script/paths.h"
#include "platform/file_ops.h"
#include "platform/registry_store.h"
#include "platform/system_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryFile>
#include <QtEndian>
#include <atomic>
#include <csignal>
#include <unistd.h>

namespace velmo {

namespace {

constexpr qint64 kCopyBlock = 60000;

// On Linux a path starts with "/", so such an element is only a switch when it can be nothing
// else: it holds no further separator and names nothing on disk.
bool isFileElement(const QString &element)
{
    if (!element.startsWith(u'/'))
        return false;
    if (element.contains(u' '))
        return true;  // a switch's value ends at the first blank
    for (qsizetype i = 1; i < element.size(); ++i)
        if (element[i] == u'/' || element[i] == u'\\')
            return true;
    return QFileInfo::exists(element);
}

QString quoted(const QString &element)
{
    return element.contains(u' ') ? u'"' + element + u'"' : element;
}

// Value of the leading digits ("12abc" = 12, "abc" = 0), capped so it stays an int.
int leadingNumber(const QString &text)
{
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = std::min<qint64>(value * 10 + (c.unicode() - u'0'), std::numeric_limits<int>::max());
    }
    return int(value);
}

QString findAutorun(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (name.compare(QLatin1String("AUTORUN.VLM"), Qt::CaseInsensitive) == 0)
            return name;
    return {};
}

// Letters and digits of the last three characters: a carried name can never steer the
// unpacked file out of the temporary folder.
QString safeExtension(const QString &name)
{
    QString ext;
    for (QChar c : name.right(3))
        if (c.isLetterOrNumber())
            ext += c;
    return ext;
}

// End of the carried data: the trailer is not part of it.
qint64 dataEndOf(QFile &file)
{
    const qint64 size = file.size();
    if (size >= kTrailerSize && file.seek(size - 3) && file.read(3).compare("VLM", Qt::CaseInsensitive) == 0)
        return size - kTrailerSize;
    return size;
}

} // namespace

QString JoinArguments(const QStringList &args)
{
    QStringList parts;
    for (const QString &a : args)
        parts << quoted(a);
    return parts.join(u' ');
}

RunArguments ParseRunArguments(const QStringList &args, const QString &currentFolder, bool editorSwitches)
{
    RunArguments result;
    QStringList elements = args;
    const QString whole = TrimBlanks(JoinArguments(elements));
    if (whole.isEmpty() || whole.startsWith(u'\\')) {
        const QString autorun = findAutorun(currentFolder);
        if (!autorun.isEmpty())
            elements = QStringList{autorun, QStringLiteral("/E")};
    }

    // Switches stand anywhere; an unknown letter ends their processing and stays.
    for (qsizetype i = 0; i < elements.size();) {
        const QString &e = elements[i];
        if (!e.startsWith(u'/') || isFileElement(e)) {
            ++i;
            continue;
        }
        const QChar letter = e.size() > 1 ? e[1].toUpper() : QChar();
        const QString value = e.mid(2);
        if (letter == u'G') {
            result.hasStartLabel = true;
            result.startLabel = value;
        } else if (letter == u'O') {
            result.startPosition = leadingNumber(value);
        } else if (letter == u'V' && !editorSwitches) {
            result.showVersion = true;
        } else if (letter == u'E' && editorSwitches) {
            result.editMode = true;
        } else if (letter != u'M') {
            break;
        }
        elements.removeAt(i);
    }

    QString rest = TrimBlanks(JoinArguments(elements));
    result.rest = rest;
    if (rest.isEmpty())
        return result;
    QString file;
    TakeFirstOutsideQuotes(rest, file, u' ');
    if (file.isEmpty()) {
        file = rest;
        rest.clear();
    }
    static const QString kKnown[] = {QStringLiteral(".VLM"), QStringLiteral(".EXE"), QStringLiteral(".SCR")};
    if (std::none_of(std::begin(kKnown), std::end(kKnown),
                     [&](const QString &ext) { return file.endsWith(ext, Qt::CaseInsensitive); })) {
        // Linux programs carry no extension: a built executable started as "demo" hands over
        // "demo". The script file "demo.VLM" still comes first.
        auto native = [&currentFolder](const QString &name) {
            return NativePath(IsAbsolutePath(name) ? name : currentFolder + u'/' + name);
        };
        auto isFile = [&native](const QString &name) {
            const QString path = native(name);
            return !path.isEmpty() && QFileInfo(path).isFile();
        };
        // A start position comes from a stub: its own file, which carries the script, wins
        // over a script file of the same name beside it.
        const bool builtAsGiven = result.startPosition > 1 && isFile(file) && ReadTrailer(native(file));
        if (!builtAsGiven && (isFile(file + QStringLiteral(".VLM")) || !isFile(file)))
            file += QStringLiteral(".VLM");
    }
    result.scriptFile = file;
    result.parameters = TrimBlanks(rest);
    return result;
}

QString TempFolder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : QDir(temp).absolutePath();
}

QStringList UnpackResources(const QString &file, qint64 dataStart, const QStringList &resourceFiles,
                            const QString &tempFolder)
{
    QStringList temp(resourceFiles.size());
    if (resourceFiles.size() <= 1)
        return temp;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return temp;
    const qint64 end = dataEndOf(in);
    qint64 pos = dataStart;
    for (qsizetype i = 1; i < resourceFiles.size(); ++i) {
        if (pos < 0 || pos + 4 > end || !in.seek(pos))
            break;
        const QByteArray count = in.read(4);
        if (count.size() != 4)
            break;
        const qint64 length = qFromLittleEndian<quint32>(count.constData());
        pos += 4;
        // A length running past the end means the data is damaged: nothing half-written stays.
        if (length > end - pos)
            break;
        const QString ext = safeExtension(resourceFiles[i]);
        QTemporaryFile out(tempFolder + QStringLiteral("/TMPXXXXXX") + (ext.isEmpty() ? QString() : u'.' + ext));
        out.setAutoRemove(false);
        if (!out.open()) {
            pos += length;  // unwritable: the script finds the name missing
            continue;
        }
        bool ok = true;
        for (qint64 left = length; left > 0 && ok;) {
            const QByteArray block = in.read(std::min(left, kCopyBlock));
            ok = !block.isEmpty() && out.write(block) == block.size();
            left -= block.size();
        }
        out.close();
        if (ok)
            temp[i] = out.fileName();
        else
            out.remove();
        pos += length;
    }
    return temp;
}

void DetachScriptExtension()
{
    // The registration's extension key loses its file type, as the association writes it.
    RegistryStore().setValue(RegistryRootKey::ClassesRoot, QStringLiteral(".VLM"),
                             RegistryValue{QString(), RegType::String, RegistryStringData(QString())});
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    const QString path = config + QStringLiteral("/mimeapps.list");
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = in.readAll().split('\n');
    in.close();
    QByteArray kept;
    bool inDefaults = false;
    bool changed = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const QByteArray t = line.trimmed();
        if (t.startsWith('['))
            inDefaults = t == "[Default Applications]";
        if (inDefaults && t.startsWith("application/x-velmo-script") && t.mid(26).trimmed().startsWith('=')) {
            changed = true;
            continue;
        }
        kept += line;
        if (i + 1 < lines.size())
            kept += '\n';
    }
    if (!changed)
        return;
    // The whole list of default applications is at stake: a failed write leaves it as it was.
    CommitFile(path, kept);
}

// ------------------------------------------------------------------ Runtime

Runtime::Runtime(Interpreter &interpreter, QObject *parent) : QObject(parent), m_interpreter(interpreter)
{
    m_interpreter.endsProgramOnStop = true;
    connect(&m_interpreter, &Interpreter::programEnding, this, &Runtime::DeleteUnpackedFiles);
}

Runtime::~Runtime() { DeleteUnpackedFiles(); }

QString Runtime::ownFile()
{
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // A file replaced while running reads "(deleted)"; the link itself still opens it.
    return !target.isEmpty() && QFileInfo::exists(target) ? target : QStringLiteral("/proc/self/exe");
}

namespace {

// The carried files of the running program for the handler of an ending signal, which may do
// no more than unlink them: the one piece of process-wide state a signal handler needs.
std::atomic<const std::vector<QByteArray> *> unpackedForSignal{nullptr};

void removeUnpackedAndEnd(int signal)
{
    if (const std::vector<QByteArray> *files = unpackedForSignal.load())
        for (const QByteArray &f : *files)
            ::unlink(f.constData());
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

void Runtime::DeleteUnpackedFiles()
{
    unpackedForSignal.store(nullptr);
    for (const QString &f : std::as_const(TempFiles))
        if (!f.isEmpty())
            QFile::remove(f);
    TempFiles.clear();
}

QString Runtime::redirect(const QString &name) const
{
    const QStringList &names = m_interpreter.script.header.ResourceFiles;
    for (qsizetype i = 1; i < names.size() && i < TempFiles.size(); ++i)
        if (!TempFiles[i].isEmpty() && names[i].compare(name, Qt::CaseInsensitive) == 0)
            return TempFiles[i];
    return {};
}

void Runtime::showBuiltIcon(const QString &builtFile)
{
    // The icon the builder put into the executable marks the script's windows.
    const auto icon = ReadIconSection(NativePath(builtFile));
    if (!icon || !icon->bytes.startsWith(QByteArray("\0\0\1\0", 4)) || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QImage image = QImage::fromData(icon->bytes, "ICO");
    if (!image.isNull())
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

bool Runtime::load(const QString &path, int start)
{
    qint64 stop = 0;
    int position = start;
    if (!m_interpreter.loadScript(path, position, false, &stop))
        return false;
    // A plain script file (start 1) carries nothing: bytes after an empty line are not data.
    const ScriptHeader &h = m_interpreter.script.header;
    if (start > 1)
        showBuiltIcon(h.FileName);
    if (start > 1 && h.ResourceFiles.size() > 1) {
        TempFiles = UnpackResources(h.FileName, stop, h.ResourceFiles, TempFolder());
        // A run ended from outside (logout, kill) removes them too.
        m_unpackedNative.clear();
        for (const QString &f : std::as_const(TempFiles))
            if (!f.isEmpty())
                m_unpackedNative.push_back(QFile::encodeName(f));
        unpackedForSignal.store(&m_unpackedNative);
        for (int s : {SIGTERM, SIGHUP, SIGINT})
            ::signal(s, removeUnpackedAndEnd);
        m_interpreter.resourceRedirect = [this](const QString &name) { return redirect(name); };
    }
    return true;
}

int Runtime::run(int startLine)
{
    Interpreter &in = m_interpreter;
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        gui->setApplicationDisplayName(in.script.header.Title);
    if (startLine < 0 || startLine >= in.script.LineCount()) {
        // A start label that does not exist: the run ends without executing a line.
        if (in.exitCode == 0)
            in.exitCode = 2;
        in.StopRun(-1);
        return in.exitCode;
    }
    int mode = RunMode::Full;
    in.RunScript(startLine, mode);
    return in.programEnded ? in.exitCode : -1;
}

int Runtime::start(const QStringList &args)
{
    Interpreter &in = m_interpreter;
    TempFiles.clear();

    const QString own = ownFile();
    bool marked = false;
    if (const auto offset = ReadTrailer(own, &marked)) {
        if (!load(own, int(*offset) + 1))
            return 1;
        if (in.script.LineCount() == 0)
            return 0;
        in.script.header.CommandLine = JoinArguments(args);
        return run(0);
    }
    if (marked) {
        // A built executable whose trailer points nowhere: its script cannot be read, and
        // whatever stands at that offset is never run as commands.
        in.messageBox(ErrorText(5), QStringLiteral("Fehler beim Laden!"), Buttons::Ok, Icon::Error);
        return 1;
    }

    const RunArguments a = ParseRunArguments(args, QDir::currentPath());
    if (a.showVersion) {
        in.messageBox(QStringLiteral("Velmo 2.0") + QStringLiteral(", Version vom ") + QStringLiteral("26.8.2004"),
                      QStringLiteral("VelmoRun"), Buttons::Ok, Icon::None);
        DetachScriptExtension();
    }
    if (a.scriptFile.isEmpty()) {
        in.messageBox(QStringLiteral("Aufruf nur mit Angabe eines VLM-Skripts!"),
                      QStringLiteral("Velmo 2.0") + QStringLiteral("-Laufzeitumgebung"), Buttons::Ok, Icon::Error);
        return 1;
    }
    if (!load(a.scriptFile, a.startPosition))
        return 1;
    if (in.script.LineCount() == 0)
        return 0;
    in.script.header.CommandLine = a.parameters;
    return run(a.hasStartLabel ? in.FindLabel(a.startLabel) : 0);
}

} // namespace velmo
