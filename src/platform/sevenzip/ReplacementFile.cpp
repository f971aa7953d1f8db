// A file's new version, written as a temporary and put in its place only when complete.
#include "platform/sevenzip/ReplacementFile.h"
#include "platform/files/SystemError.h"
#include "platform/sysutils/SysUtils.h"
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sevenzip {

namespace {

constexpr qsizetype kMaxNameStem = 200; // leaves room for the marks below within NAME_MAX
constexpr int kRandomLength = 6;        // the XXXXXX of mkostemps: letters and digits
const QByteArray kSuffix = QByteArrayLiteral(".tmp");

// A hidden name ending in ".tmp", which the data masks listed in the same directory
// (*.dbf, *.xml and the like) do not match: a half-written archive is never collected.
// It carries the writer's process id, so that a later save can tell whether its writer
// is still there; random stands for the XXXXXX that make it unique.
QByteArray temporaryPathFor(const QByteArray& target, const QByteArray& random)
{
    const QByteArray stem = host::ExtractFileName(target).left(kMaxNameStem);
    return host::ExtractFileDir(target) + "/." + stem + '~' + QByteArray::number(::getpid()) + '~' + random + kSuffix;
}

bool isRandomCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The process that wrote name, if name is a temporary of ours for the target named
// targetName: any other hidden file ending in "~<digits>~XXXXXX.tmp" may be someone
// else's (an editor's, another program's) and is never touched.
std::optional<pid_t> writerOfTemporary(const QByteArray& name, const QByteArray& targetName)
{
    const QByteArray start = '.' + targetName.left(kMaxNameStem) + '~';
    if (!name.startsWith(start) || !name.endsWith(kSuffix))
        return std::nullopt;
    const qsizetype randomStart = name.size() - kSuffix.size() - kRandomLength;
    if (randomStart < 1 || name[randomStart - 1] != '~')
        return std::nullopt;
    for (qsizetype i = randomStart; i < randomStart + kRandomLength; ++i) {
        if (!isRandomCharacter(name[i]))
            return std::nullopt;
    }
    const qsizetype pidEnd = randomStart - 1;
    qsizetype pidStart = pidEnd;
    while (pidStart > 0 && name[pidStart - 1] >= '0' && name[pidStart - 1] <= '9')
        --pidStart;
    if (pidStart == pidEnd || pidStart != start.size())
        return std::nullopt;
    bool ok = false;
    const long pid = name.mid(pidStart, pidEnd - pidStart).toLong(&ok);
    if (!ok || pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool processIsAlive(pid_t pid)
{
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes the temporaries of target that no writer holds any more: one whose writer
// process is gone and whose lock is free. One that a running save still writes is
// never touched (its writer is alive, and holds its lock).
void removeStaleTemporaries(const QByteArray& target)
{
    const QByteArray targetName = host::ExtractFileName(target);
    DIR* listing = ::opendir(host::ExtractFileDir(target).constData());
    if (!listing)
        return; // creating the temporary reports why
    const int directoryFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::optional<pid_t> writer = writerOfTemporary(QByteArray(entry->d_name), targetName);
        if (!writer || processIsAlive(*writer))
            continue;
        const int fd = ::openat(directoryFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(directoryFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

QByteArray randomCharacters()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomLength];
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(std::rand());
    }
    QByteArray text;
    for (unsigned char byte : bytes)
        text.append(alphabet[byte % (sizeof alphabet - 1)]);
    return text;
}

// ---- removing named temporaries on the signals that end the program ----
//
// The handler may run on any thread at any moment: it reads only paths kept in fixed
// slots, marked armed by an atomic state, and calls only unlink, sigaction and raise.

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kSlotCount = 16;
enum SlotState : int { kSlotFree, kSlotClaimed, kSlotArmed };

struct CleanupSlot {
    std::atomic<int> state{kSlotFree};
    char path[PATH_MAX];
};
CleanupSlot gSlots[kSlotCount];

// Guards the handlers' installation; a spin lock, as it is held for a few system calls.
class HandlerLock {
public:
    HandlerLock() noexcept
    {
        while (fLocked.test_and_set(std::memory_order_acquire))
            ;
    }
    ~HandlerLock() { fLocked.clear(std::memory_order_release); }

private:
    static inline std::atomic_flag fLocked = ATOMIC_FLAG_INIT;
};
int gArmedSlots = 0;                                 // guarded by HandlerLock
struct sigaction gPrevious[std::size(kEndingSignals)]; // guarded by HandlerLock
bool gInstalled[std::size(kEndingSignals)] = {};     // guarded by HandlerLock

void removeTemporariesAndEnd(int signal)
{
    for (CleanupSlot& slot : gSlots) {
        if (slot.state.load(std::memory_order_acquire) == kSlotArmed)
            ::unlink(slot.path);
    }
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    ::sigaction(signal, &defaultAction, nullptr);
    ::raise(signal); // delivered as the handler returns: the program ends as the signal ends it
}

// Only where the signal still has its default action: an ignored signal stays ignored,
// and a handler of someone else's stays theirs.
void installHandlers() noexcept
{
    const HandlerLock lock;
    if (gArmedSlots++ > 0)
        return;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        struct sigaction current {};
        gInstalled[i] = false;
        if (::sigaction(kEndingSignals[i], nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)
            || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction ours {};
        ours.sa_handler = removeTemporariesAndEnd;
        sigfillset(&ours.sa_mask);
        gPrevious[i] = current;
        gInstalled[i] = ::sigaction(kEndingSignals[i], &ours, nullptr) == 0;
    }
}

void uninstallHandlers() noexcept
{
    const HandlerLock lock;
    if (--gArmedSlots > 0)
        return;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        if (gInstalled[i])
            ::sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
        gInstalled[i] = false;
    }
}

// A write beyond the file size limit (ulimit -f) would end the program by SIGXFSZ, with
// no word of what happened. While a replacement file is written the signal is ignored
// where it has its default action, so that the write fails with EFBIG and the save
// reports it and removes its temporary as for any failed write.
int gOpenReplacements = 0;                // guarded by HandlerLock
struct sigaction gFileSizeSignalBefore {}; // guarded by HandlerLock
bool gFileSizeSignalIgnored = false;      // guarded by HandlerLock

void ignoreFileSizeSignal() noexcept
{
    const HandlerLock lock;
    if (gOpenReplacements++ > 0)
        return;
    struct sigaction current {};
    gFileSizeSignalIgnored = false;
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)
        || current.sa_handler != SIG_DFL)
        return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    gFileSizeSignalBefore = current;
    gFileSizeSignalIgnored = ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
}

void restoreFileSizeSignal() noexcept
{
    const HandlerLock lock;
    if (--gOpenReplacements > 0)
        return;
    if (gFileSizeSignalIgnored)
        ::sigaction(SIGXFSZ, &gFileSizeSignalBefore, nullptr);
    gFileSizeSignalIgnored = false;
}

} // namespace

ReplacementFile::ReplacementFile(const HostPath& hostTarget, const QString& displayPath, TemporaryOptions options)
    : fTarget(hostTarget.bytes()), fDirectory(host::ExtractFileDir(hostTarget.bytes())), fDisplayPath(displayPath)
{
    struct stat target;
    if (::stat(fTarget.constData(), &target) == 0 && S_ISDIR(target.st_mode))
        raiseCannotCreateFile(fDisplayPath, EISDIR); // found now rather than after the whole save
    if (options.removeStale)
        removeStaleTemporaries(fTarget);
    ignoreFileSizeSignal(); // until the destructor, or the error below
    if (!options.namedOnly) {
        fFd = ::open(fDirectory.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fFd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            const int error = errno;
            restoreFileSizeSignal();
            raiseCannotCreateFile(fDisplayPath, error);
        }
    }
    if (fFd < 0)
        createNamed(); // the file system has no unnamed files
    // Tells a later save that this temporary is being written, once it has a name.
    ::flock(fFd, LOCK_EX | LOCK_NB);
}

void ReplacementFile::createNamed()
{
    fTemporaryPath = temporaryPathFor(fTarget, QByteArray(kRandomLength, 'X'));
    fFd = ::mkostemps(fTemporaryPath.data(), static_cast<int>(kSuffix.size()), O_CLOEXEC);
    if (fFd < 0) {
        const int error = errno;
        fTemporaryPath.clear();
        restoreFileSizeSignal();
        raiseCannotCreateFile(fDisplayPath, error);
    }
    armCleanup();
}

ReplacementFile::~ReplacementFile()
{
    if (!fCommitted) {
        if (!fTemporaryPath.isEmpty())
            ::unlink(fTemporaryPath.constData());
        if (fFd >= 0)
            ::close(fFd);
    }
    disarmCleanup();
    restoreFileSizeSignal();
}

// Links the unnamed temporary into its directory under a temporary name: a file with
// no name cannot be renamed over the target, and linking cannot replace one.
void ReplacementFile::giveName()
{
    char descriptorPath[64];
    std::snprintf(descriptorPath, sizeof descriptorPath, "/proc/self/fd/%d", fFd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray path = temporaryPathFor(fTarget, randomCharacters());
        int result = ::linkat(AT_FDCWD, descriptorPath, AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW);
        if (result != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
            result = ::linkat(fFd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH); // no /proc
        if (result == 0) {
            fTemporaryPath = path;
            armCleanup();
            return;
        }
        if (errno != EEXIST)
            raiseCannotCreateFile(fDisplayPath, errno);
    }
    raiseCannotCreateFile(fDisplayPath, EEXIST);
}

// 0, or errno. Where the file system cannot rename without replacing, a link to the
// target's name is made instead (which never replaces either) and the temporary unlinked.
int ReplacementFile::renameNoReplace() const
{
    if (::renameat2(AT_FDCWD, fTemporaryPath.constData(), AT_FDCWD, fTarget.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(fTemporaryPath.constData(), fTarget.constData()) != 0)
        return errno;
    ::unlink(fTemporaryPath.constData());
    return 0;
}

void ReplacementFile::flush()
{
    if (::fsync(fFd) != 0)
        raiseCannotCreateFile(fDisplayPath, errno);
    // What is read next comes from the disk, not from the pages just written.
    ::posix_fadvise(fFd, 0, 0, POSIX_FADV_DONTNEED);
}

int ReplacementFile::putInPlace(CommitMode mode)
{
    if (fTemporaryPath.isEmpty())
        giveName();
    const int fd = std::exchange(fFd, -1);
    if (::close(fd) != 0)
        raiseCannotCreateFile(fDisplayPath, errno);
    if (mode.replaceExisting) {
        if (::rename(fTemporaryPath.constData(), fTarget.constData()) != 0)
            raiseCannotCreateFile(fDisplayPath, errno);
    } else if (const int error = renameNoReplace(); error != 0) {
        raiseCannotCreateFile(fDisplayPath, error);
    }
    fCommitted = true;
    disarmCleanup();
    if (!mode.flush)
        return 0;
    // The rename itself survives a crash only once the directory is on disk.
    const int directory = ::open(fDirectory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return errno;
    const int error = ::fsync(directory) == 0 ? 0 : errno;
    ::close(directory);
    return error;
}

void ReplacementFile::armCleanup()
{
    if (fTemporaryPath.size() >= PATH_MAX)
        return; // left to the next save's clean-up
    for (int i = 0; i < kSlotCount; ++i) {
        int expected = kSlotFree;
        if (gSlots[i].state.compare_exchange_strong(expected, kSlotClaimed)) {
            std::memcpy(gSlots[i].path, fTemporaryPath.constData(), size_t(fTemporaryPath.size()) + 1);
            gSlots[i].state.store(kSlotArmed, std::memory_order_release);
            fCleanupSlot = i;
            installHandlers();
            return;
        }
    }
}

void ReplacementFile::disarmCleanup()
{
    if (fCleanupSlot < 0)
        return;
    gSlots[std::exchange(fCleanupSlot, -1)].state.store(kSlotFree, std::memory_order_release);
    uninstallHandlers();
}

void raiseCannotCreateFile(const QString& displayPath, int error)
{
    throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(displayPath, files::SysErrorMessage(error)));
}

} // namespace sevenzip
