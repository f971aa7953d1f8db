#pragma once
// Helpers for tests that write archives and read them back with the real tools:
// a throw-away Wine prefix, running 7z and bsdtar, parsing `7z l -slt`.
#include "platform/sevenzip/SaveHooks.h"
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <optional>
#include <string>
#include <type_traits>
#include <ostream>
#include <sys/types.h>
#include <vector>

class I7zOutArchive;
// Readable values in GoogleTest's failure messages.
void PrintTo(const QByteArray& bytes, std::ostream* out);
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QStringList& texts, std::ostream* out);

namespace testkit {

struct ProcessResult {
    bool finished = false; // false: it did not end within the timeout and was killed
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return finished && exitCode == 0; }
    QString describe() const; // exit code and both outputs, for assertion messages
};

// Runs program with a predictable environment for the archive tools: UTF-8 file names
// (LC_ALL=C.UTF-8), times shown in UTC (TZ=UTC).
ProcessResult runProgram(const QString& program, const QStringList& arguments, int timeoutMs = 300000,
                         const QByteArray& workingDirectory = {});

// Sets an environment variable (or unsets it, for nullopt) while it lives; the previous
// value, or its absence, comes back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* fName;
    std::optional<QByteArray> fPrevious;
};

// While it lives, the calling thread obeys file permissions even as root, as a user's
// program does: the capabilities that bypass them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH)
// leave its effective set, and come back afterwards.
class ScopedNoFileOverride {
public:
    ScopedNoFileOverride();
    ~ScopedNoFileOverride();
    ScopedNoFileOverride(const ScopedNoFileOverride&) = delete;
    ScopedNoFileOverride& operator=(const ScopedNoFileOverride&) = delete;

    // Whether a directory of mode 0 now stops this thread (false where the capabilities
    // could not be dropped).
    static bool permissionsApply();

private:
    bool fDropped = false;
    uint32_t fEffective[2] = {};
};

// A Wine prefix in a temporary directory with C: linked to its drive_c, set as
// WINEPREFIX while it lives (the previous value comes back afterwards).
class TempWinePrefix {
public:
    TempWinePrefix();
    ~TempWinePrefix();
    TempWinePrefix(const TempWinePrefix&) = delete;
    TempWinePrefix& operator=(const TempWinePrefix&) = delete;

    QByteArray root() const;
    QByteArray driveC() const;
    // Host path of a "C:\..." path, taken literally (no case resolution).
    QByteArray hostPath(const QString& windowsPath) const;
    // Creates the directory and its parents; returns its host path.
    QByteArray makeDirectory(const QString& windowsPath) const;
    // Writes a file, creating its parents; returns its host path.
    QByteArray writeFile(const QString& windowsPath, const QByteArray& contents) const;

private:
    QTemporaryDir fDirectory;
    ScopedEnv fPrefixVariable;
};

// Where the programs and the 7z.so link live: $BACKUP_BIN_DIR, else this test
// program's own directory (the same folder).
QByteArray programsDirectory();

// Writes contents to a host path (bytes, so any name is possible), creating parents.
void writeHostFile(const QByteArray& hostPath, const QByteArray& contents);
QByteArray readHostFile(const QByteArray& hostPath);
// The path with every link resolved (the drive links among them); empty if it does not exist.
QByteArray canonicalHostPath(const QByteArray& hostPath);
// Every name in a host directory, sorted or in the order the file system lists them;
// "." and ".." left out.
QList<QByteArray> directoryEntries(const QByteArray& hostDirectory, bool sorted = true);

// One item of `7z l -slt`: its "Key = Value" lines.
using ArchiveItem = QMap<QString, QString>;

// The items of an archive as `7z l -slt` lists them, in stored order; a failing
// listing is a test failure and gives no items.
std::vector<ArchiveItem> listArchive(const QByteArray& archive);
// The Path of every item of listArchive, sorted.
QStringList archivePaths(const QByteArray& archive);
ProcessResult testArchive(const QByteArray& archive);                            // 7z t
ProcessResult extractArchive(const QByteArray& archive, const QByteArray& into); // 7z x -o
// Item names as bsdtar, an independent reader, lists them.
ProcessResult bsdtarList(const QByteArray& archive);

// The message of the error that writer.SaveArchive(fileName) raises, or "(no error)".
QString saveError(I7zOutArchive& writer, const QString& fileName);

// Bytes that do not compress (the engine stores them as they are), the same for a seed.
QByteArray randomBytes(qsizetype size, unsigned seed);
// Damages a file open at fd: the byte at offset, changed in place.
void flipByte(int fd, off_t offset);

// "<size> bytes, SHA-256 <hex>": what a failed comparison of two files' contents
// prints in place of the bytes themselves.
std::string sizeAndHash(const QByteArray& bytes);

// A FILETIME as `7z l -slt` writes it under TZ=UTC: "2021-03-04 05:06:07.1234567".
QString sevenZipTimeText(uint64_t fileTime);

// A writer's save hooks that a test sets and clears between saves: the writer is made
// with hooks(), which call these as they stand at each call. Outlives the writer.
class TestHooks {
public:
    TestHooks() = default;
    TestHooks(const TestHooks&) = delete;
    TestHooks& operator=(const TestHooks&) = delete;

    sevenzip::SaveHooks hooks(bool namedTemporaryOnly = false);

    // With the temporary's descriptor, once flushed and before the check reads it back.
    std::function<void(int fd)> beforeCheck;
    // SaveHooks::afterSourceOpened.
    std::function<void(const QByteArray& hostPath)> afterSourceOpened;
    // The steps the saves reached, in order.
    std::vector<sevenzip::SaveStep> steps;
};

// A company folder C:\data in a prefix of its own with the given tables and "the earlier
// archive" C:\data\backup.7z, and a writer (made with hooks, named temporaries only if
// asked) holding the tables: the start of every test of a save that must keep what was
// there. One per test, or per row of a table.
class EarlierArchive {
public:
    explicit EarlierArchive(const std::vector<std::pair<QString, QByteArray>>& tables, bool namedTemporaryOnly = false);
    EarlierArchive(const EarlierArchive&) = delete;
    EarlierArchive& operator=(const EarlierArchive&) = delete;

    QString save(); // saveError of writer into C:\data\backup.7z

    TempWinePrefix prefix;
    TestHooks hooks;
    std::shared_ptr<I7zOutArchive> writer;
    QByteArray directory; // C:\data's host path
    QByteArray archive;   // its backup.7z's
};

// Sets one of a TestHooks' functions for its own lifetime.
template <class Hook>
class ScopedHook {
public:
    ScopedHook(Hook& slot, std::type_identity_t<Hook> hook) : fSlot(slot) { fSlot = std::move(hook); }
    ~ScopedHook() { fSlot = {}; }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    Hook& fSlot;
};

} // namespace testkit
