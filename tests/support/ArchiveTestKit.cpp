/*
 * Helpers for the archive tests: running external programs such as 7z and bsdtar under a fixed
 * locale and time zone, scoped changes to the environment and to the thread's file capabilities, a
 * throwaway WINEPREFIX whose C: paths map to host bytes, and raw host-file reads and writes.
 * listArchive turns the text of "7z l -slt" into one key-to-value map per item, on which
 * archivePaths builds. EarlierArchive and TestHooks work together: the hooks' lambdas capture the
 * TestHooks object, so it must outlive the writer they are given to.
 */
#include "support/ArchiveTestKit.h"
#include "platform/sevenzip/SevenZip.h"
#include "platform/sysutils/SysUtils.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <random>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

// Bytes outside the kept set go out as %XX, so a newline shows as %0A and a literal percent sign
// as %25; the characters listed stay as they are.
void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toPercentEncoding("/ :\\.,;*?\"'()[]{}+=@#$&!~^|<>").constData() << '"';
}

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        *out << (i ? ", " : "");
        PrintTo(texts[i], out);
    }
    *out << '}';
}

namespace testkit {

QString ProcessResult::describe() const
{
    // finished comes first because a timed-out run's exit code describes the kill, not the
    // program.
    return QStringLiteral("finished %1, exit code %2\nstdout:\n%3\nstderr:\n%4")
        .arg(finished)
        .arg(exitCode)
        .arg(QString::fromUtf8(standardOutput), QString::fromUtf8(standardError));
}

ProcessResult runProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                         const QByteArray& workingDirectory)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LOCPATH")); // the tests' private locales lack C.UTF-8
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(QFile::decodeName(workingDirectory));
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForStarted()) {
        result.standardError = process.errorString().toUtf8();
        return result;
    }
    // Closing stdin gives a program that reads it end of file at once instead of a wait until the
    // timeout.
    process.closeWriteChannel();
    result.finished = process.waitForFinished(timeoutMs);
    // A run past timeoutMs is killed and then waited for without a limit, so no child outlives the
    // call.
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    // A crash or the kill above reports -1, never a code the program chose.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<QByteArray>& value) : fName(name)
{
    // The previous value is kept apart from "unset", so a variable that was set but empty comes
    // back empty rather than removed.
    if (const char* previous = std::getenv(name))
        fPrevious = QByteArray(previous);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (fPrevious)
        qputenv(fName, *fPrevious);
    else
        qunsetenv(fName);
}

namespace {

// The calling thread's capability sets, through the system calls (no libcap needed).
struct Capabilities {
    // Version 3 has two 32-bit words per set; data[0] holds capabilities 0 to 31 and data[1] the
    // rest.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};

    bool get() { return ::syscall(SYS_capget, &header, data) == 0; }
    bool set() { return ::syscall(SYS_capset, &header, data) == 0; }
};

// Both bits are below 32, so only data[0] needs masking to drop them.
constexpr uint32_t kFileOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

} // namespace

ScopedNoFileOverride::ScopedNoFileOverride()
{
    Capabilities caps;
    if (!caps.get())
        return;
    // The effective sets are saved before masking, so the destructor can put back exactly what was
    // there, including bits outside kFileOverrides.
    fEffective[0] = caps.data[0].effective;
    fEffective[1] = caps.data[1].effective;
    caps.data[0].effective &= ~kFileOverrides;
    fDropped = caps.set();
}

ScopedNoFileOverride::~ScopedNoFileOverride()
{
    Capabilities caps;
    // When the drop failed nothing was changed, so there is nothing to take back.
    if (!fDropped || !caps.get())
        return;
    caps.data[0].effective = fEffective[0];
    caps.data[1].effective = fEffective[1];
    if (!caps.set())
        ADD_FAILURE() << "cannot take back the file capabilities";
}

bool ScopedNoFileOverride::permissionsApply()
{
    QTemporaryDir folder;
    const QByteArray closed = QFile::encodeName(folder.path()) + "/closed";
    // A directory made with mode 0 can be opened only by a process that bypasses permission
    // checks; EACCES from opendir shows that checks apply.
    if (::mkdir(closed.constData(), 0) != 0)
        return false;
    DIR* dir = ::opendir(closed.constData());
    const bool stopped = !dir && errno == EACCES;
    if (dir)
        ::closedir(dir);
    return stopped;
}

TempWinePrefix::TempWinePrefix() : fPrefixVariable("WINEPREFIX", QFile::encodeName(fDirectory.path()))
{
    const QByteArray base = root();
    // The dosdevices/c: link to ../drive_c makes C: paths resolve inside this prefix.
    QDir().mkpath(QFile::decodeName(base + "/drive_c"));
    QDir().mkpath(QFile::decodeName(base + "/dosdevices"));
    if (::symlink("../drive_c", (base + "/dosdevices/c:").constData()) != 0)
        ADD_FAILURE() << "cannot link the C: drive in " << base.constData();
}

TempWinePrefix::~TempWinePrefix()
{
    // By bytes: QTemporaryDir cannot name files whose names are not UTF-8.
    ::nftw(root().constData(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
}

QByteArray TempWinePrefix::root() const
{
    return QFile::encodeName(fDirectory.path());
}

QByteArray TempWinePrefix::driveC() const
{
    return root() + "/drive_c";
}

QByteArray TempWinePrefix::hostPath(const QString& windowsPath) const
{
    // The drive letter is matched case-insensitively, so "c:\\x" is accepted too.
    if (!windowsPath.startsWith(QLatin1String("C:"), Qt::CaseInsensitive)) {
        ADD_FAILURE() << "not a C: path: " << windowsPath.toStdString();
        return {};
    }
    // Example: "C:\\data\\a.dbf" leaves "\\data\\a.dbf", becomes "/data/a.dbf" and maps to
    // drive_c/data/a.dbf; "C:\\" trims to empty and maps to drive_c itself.
    QString rest = windowsPath.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    return driveC() + rest.toUtf8();
}

QByteArray TempWinePrefix::makeDirectory(const QString& windowsPath) const
{
    const QByteArray path = hostPath(windowsPath);
    if (!QDir().mkpath(QFile::decodeName(path)))
        ADD_FAILURE() << "cannot make " << path.constData();
    return path;
}

QByteArray TempWinePrefix::writeFile(const QString& windowsPath, const QByteArray& contents) const
{
    const QByteArray path = hostPath(windowsPath);
    writeHostFile(path, contents);
    return path;
}

QByteArray programsDirectory()
{
    // A non-empty BACKUP_BIN_DIR wins; otherwise the programs are looked for beside the running
    // test binary.
    if (const char* dir = std::getenv("BACKUP_BIN_DIR"); dir && *dir)
        return dir;
    return host::ExtractFileDir(host::ProgramPath());
}

void writeHostFile(const QByteArray& hostPath, const QByteArray& contents)
{
    // Missing parent directories are made first, so a file can be written at any depth of a fresh
    // prefix.
    QDir().mkpath(QFile::decodeName(host::ExtractFileDir(hostPath)));
    const int fd = ::open(hostPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ADD_FAILURE() << "cannot write " << hostPath.constData();
        return;
    }
    // A single write call; anything less than the whole buffer counts as a failure.
    if (::write(fd, contents.constData(), size_t(contents.size())) != contents.size())
        ADD_FAILURE() << "short write to " << hostPath.constData();
    ::close(fd);
}

QByteArray readHostFile(const QByteArray& hostPath)
{
    const int fd = ::open(hostPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "cannot read " << hostPath.constData();
        return {};
    }
    QByteArray contents;
    char buffer[65536];
    ssize_t got;
    // The loop ends on end of file or on an error; after an error the bytes read so far are
    // returned without a failure.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        contents.append(buffer, got);
    ::close(fd);
    return contents;
}

QByteArray canonicalHostPath(const QByteArray& hostPath)
{
    // realpath with a null buffer allocates the result, freed below; a path that does not resolve
    // gives empty bytes.
    char* resolved = ::realpath(hostPath.constData(), nullptr);
    const QByteArray result = resolved ? QByteArray(resolved) : QByteArray();
    std::free(resolved);
    return result;
}

QList<QByteArray> directoryEntries(const QByteArray& hostDirectory, bool sorted)
{
    QList<QByteArray> names;
    DIR* directory = ::opendir(hostDirectory.constData());
    if (!directory)
        return names;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(directory);
    // readdir returns entries in no set order; sorting compares the names byte by byte.
    if (sorted)
        std::sort(names.begin(), names.end());
    return names;
}

std::vector<ArchiveItem> listArchive(const QByteArray& archive)
{
    const ProcessResult listing =
        runProgram(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), QFile::decodeName(archive)});
    std::vector<ArchiveItem> items;
    if (!listing.succeeded()) {
        ADD_FAILURE() << "7z l failed: " << listing.describe().toStdString();
        return items;
    }
    const QList<QByteArray> lines = listing.standardOutput.split('\n');
    bool inItems = false;
    ArchiveItem current;
    for (const QByteArray& rawLine : lines) {
        const QString line = QString::fromUtf8(rawLine).remove(QLatin1Char('\r'));
        // Everything before the "----------" line describes the archive itself, not its items, and
        // is skipped.
        if (!inItems) {
            inItems = line == QLatin1String("----------");
            continue;
        }
        // A blank line ends an item; blank lines in a row add nothing, because an empty map is
        // never pushed.
        if (line.isEmpty()) {
            if (!current.isEmpty())
                items.push_back(std::exchange(current, {}));
            continue;
        }
        // "Path = a/b" gives the key "Path" and the value "a/b"; a key must be non-empty, because
        // equals must be above zero.
        const qsizetype equals = line.indexOf(QLatin1String(" = "));
        if (equals > 0)
            current.insert(line.left(equals), line.mid(equals + 3));
        else if (line.endsWith(QLatin1String(" =")))
            current.insert(line.chopped(2), QString());
    }
    // The last item is kept even when the listing does not end with a blank line.
    if (!current.isEmpty())
        items.push_back(current);
    return items;
}

QStringList archivePaths(const QByteArray& archive)
{
    QStringList paths;
    for (const ArchiveItem& item : listArchive(archive))
        paths.append(item.value(QStringLiteral("Path")));
    paths.sort();
    return paths;
}

ProcessResult testArchive(const QByteArray& archive)
{
    return runProgram(QStringLiteral("7z"), {QStringLiteral("t"), QFile::decodeName(archive)});
}

ProcessResult extractArchive(const QByteArray& archive, const QByteArray& into)
{
    return runProgram(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"),
                                             QStringLiteral("-o") + QFile::decodeName(into),
                                             QFile::decodeName(archive)});
}

ProcessResult bsdtarList(const QByteArray& archive)
{
    return runProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), QFile::decodeName(archive)});
}

QByteArray randomBytes(qsizetype size, unsigned seed)
{
    // A fixed seed gives the same bytes on every run; each byte is the low eight bits of one
    // 32-bit draw.
    std::mt19937 generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator());
    return bytes;
}

void flipByte(int fd, off_t offset)
{
    char byte = 0;
    ASSERT_EQ(::pread(fd, &byte, 1, offset), 1);
    // XOR with 0x55 changes four bits, so the new byte always differs from the old one.
    byte = char(byte ^ 0x55);
    // pread and pwrite leave the descriptor's file offset where it was.
    ASSERT_EQ(::pwrite(fd, &byte, 1, offset), 1);
}

QString sevenZipTimeText(uint64_t fileTime)
{
    constexpr uint64_t kTicksPerSecond = 10'000'000;
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    // File times count 100-nanosecond ticks from 1601. Example: 116444736000000000 ticks are
    // 11644473600 seconds, which gives 0 here and "1970-01-01 00:00:00.0000000".
    const auto seconds = int64_t(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(".%1").arg(fileTime % kTicksPerSecond, 7, 10, QLatin1Char('0'));
}

QString saveError(I7zOutArchive& writer, const QString& fileName)
{
    try {
        writer.SaveArchive(fileName);
    } catch (const Exception& error) {
        return error.Message;
    }
    // A successful save still yields text, so a test can compare the result with an expected
    // message either way.
    return QStringLiteral("(no error)");
}

std::string sizeAndHash(const QByteArray& bytes)
{
    // Size and digest stand in for a large byte array in a failure message.
    return QStringLiteral("%1 bytes, SHA-256 %2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))
        .toStdString();
}

EarlierArchive::EarlierArchive(const std::vector<std::pair<QString, QByteArray>>& tables, bool namedTemporaryOnly)
{
    directory = prefix.makeDirectory(QStringLiteral("C:\\data"));
    for (const auto& [name, contents] : tables)
        prefix.writeFile(QStringLiteral("C:\\data\\") + name, contents);
    // The archive exists before the save, so the save has to replace a file already in place.
    archive = prefix.writeFile(QStringLiteral("C:\\data\\backup.7z"), "the earlier archive");
    writer = CreateArchiveWriter(CLSID_CFormat7z, hooks.hooks(namedTemporaryOnly));
    // Only *.dbf names match, so backup.7z itself is never among the files added.
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
}

QString EarlierArchive::save()
{
    return saveError(*writer, QStringLiteral("C:\\data\\backup.7z"));
}

sevenzip::SaveHooks TestHooks::hooks(bool namedTemporaryOnly)
{
    sevenzip::SaveHooks hooks;
    // Every step is recorded in order; beforeCheck runs only at the flushed step and gets that
    // step's descriptor.
    hooks.afterStep = [this](sevenzip::SaveStep step, int fd) {
        steps.push_back(step);
        if (step == sevenzip::SaveStep::flushed && beforeCheck)
            beforeCheck(fd);
    };
    hooks.afterSourceOpened = [this](const QByteArray& hostPath) {
        if (afterSourceOpened)
            afterSourceOpened(hostPath);
    };
    hooks.namedTemporaryOnly = namedTemporaryOnly;
    return hooks;
}

} // namespace testkit
