// Files that extracted items become, and the directories they go into.
#include "platform/sevenzip/RestoredFile.h"
#include "platform/files/FileSearch.h"
#include "platform/files/SystemError.h"
#include "platform/sevenzip/ReplacementFile.h"
#include "platform/sysutils/SysUtils.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sevenzip {

namespace {

// setAside tries at most this many names per timestamp stem (the bare stem, then "-2" up to
// "-1000") before it fails with "File exists".
constexpr int kMaxAsideNames = 1000;

[[noreturn]] void raiseCannotCreateDirectory(const QString& displayPath, int error)
{
    throw Exception(
        QStringLiteral("Cannot create directory \"%1\". %2").arg(displayPath, files::SysErrorMessage(error)));
}

bool runsAsRoot()
{
    return ::geteuid() == 0;
}

// A directory made for a restore belongs, when root makes it, to the owner of the one
// it is made in, as the files restored into it do.
void takeOwnerOfParent(int parent, const char* name)
{
    // The ownership change is tried only for root, and a failed fchownat is ignored.
    // AT_SYMLINK_NOFOLLOW keeps a link put at the name since mkdirat from passing the ownership on
    // to what it points to.
    struct stat status;
    if (runsAsRoot() && ::fstat(parent, &status) == 0)
        (void)::fchownat(parent, name, status.st_uid, status.st_gid, AT_SYMLINK_NOFOLLOW);
}

// One level of a restore directory: opened (without following a link unless follow), or
// made and opened. -1 with errno on failure.
int openLevel(int parent, const QByteArray& name, bool follow)
{
    // Without follow, O_NOFOLLOW makes openat fail on a symbolic link at name, so such a level is
    // refused rather than entered.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    int fd = ::openat(parent, name.constData(), flags);
    // Only a missing entry is made. EEXIST from mkdirat means another process made it in between,
    // and it is opened all the same. The second openat uses the same flags, so a link raced into
    // its place is still refused.
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(parent, name.constData(), 0777) == 0)
            takeOwnerOfParent(parent, name.constData());
        else if (errno != EEXIST)
            return -1;
        fd = ::openat(parent, name.constData(), flags);
    }
    return fd;
}

bool isSymbolicLink(int parent, const QByteArray& name)
{
    struct stat status;
    return ::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

bool hasProcFileDescriptors()
{
    // Looked up once per process and kept for every later pathOf.
    static const bool present = ::access("/proc/self/fd", F_OK) == 0;
    return present;
}

} // namespace

RestoreDirectory::RestoreDirectory(const QByteArray& base, const QByteArrayList& below, const QString& displayPath,
                                   bool namedTemporaries)
    : fDisplayPath(displayPath), fNamedTemporaries(namedTemporaries)
{
    // The walk starts at "/" or "." and opens each level relative to the descriptor of the one
    // before, so a level is reached only through directories already held open.
    fFd = ::open(base.startsWith('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fFd < 0)
        raiseCannotCreateDirectory(displayPath, errno);
    // fPath mirrors the walk. Base "/home/u" with below {"x"} gives "/home/u/x", and a relative
    // "d" gives "./d". Base "/" with nothing below leaves it empty, which is turned into "/" at
    // the end.
    fPath = base.startsWith('/') ? QByteArray() : QByteArray(".");
    QByteArrayList levels;
    for (const QByteArray& name : base.split('/'))
        if (!name.isEmpty())
            levels.append(name);
    // Only the levels taken from base follow links; every level from below is opened with follow
    // false.
    const qsizetype followed = levels.size();
    levels.append(below);
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const bool follow = i < followed;
        const int next = openLevel(fFd, levels[i], follow);
        if (next < 0) {
            // errno is saved before isSymbolicLink, whose fstatat may overwrite it.
            const int error = errno;
            if (!follow && isSymbolicLink(fFd, levels[i]))
                throw Exception(QStringLiteral("Cannot create directory \"%1\". A symbolic link is in its way, and a "
                                               "restore follows none below its target folder")
                                    .arg(displayPath));
            ::close(fFd);
            fFd = -1;
            raiseCannotCreateDirectory(displayPath, error);
        }
        ::close(fFd);
        fFd = next;
        fPath += '/' + levels[i];
    }
    if (fPath.isEmpty())
        fPath = "/";
}

RestoreDirectory::~RestoreDirectory()
{
    if (fFd >= 0)
        ::close(fFd);
}

bool RestoreDirectory::has(const QByteArray& name) const
{
    struct stat status;
    return ::fstatat(fFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

int RestoreDirectory::flush() const
{
    // syncfs flushes the whole file system the directory is on, which covers every file committed
    // into it without flushing each one.
    return ::syncfs(fFd) == 0 ? 0 : errno;
}

QByteArray RestoreDirectory::pathOf(const QByteArray& name) const
{
    // A path such as "/proc/self/fd/7/name" resolves through the open descriptor, so a rename of
    // the directory or of a level above it since it was opened cannot redirect the file.
    if (hasProcFileDescriptors())
        return "/proc/self/fd/" + QByteArray::number(fFd) + '/' + name;
    return host::IncludeTrailingPathDelimiter(fPath) + name;
}

RestoredFile::RestoredFile(RestoreDirectory& directory, const QByteArray& name, const QString& displayPath,
                           ExistingFile existing)
    : fDirectory(directory), fName(name), fDisplayPath(displayPath), fExisting(existing)
{
    struct stat status;
    // The existing entry is looked at without following a link: a link at the name is treated as a
    // file to keep or set aside. A directory there always fails with EISDIR, even with SetAside.
    if (::fstatat(directory.fd(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (existing == ExistingFile::Keep)
            raiseCannotCreateFile(displayPath, EEXIST);
        if (S_ISDIR(status.st_mode))
            raiseCannotCreateFile(displayPath, EISDIR);
    }
    // Stale temporaries are looked for only when the directory's first file is made.
    fFile = std::make_unique<ReplacementFile>(
        HostPath(directory.pathOf(name)), displayPath,
        TemporaryOptions{.removeStale = directory.firstTemporary(), .namedOnly = directory.namedTemporaries()});
}

RestoredFile::~RestoredFile() = default;

int RestoredFile::fd() const
{
    return fFile->fd();
}

std::optional<QByteArray> RestoredFile::commit(uint64_t lastWriteTime, mode_t mode, const QDateTime& now)
{
    const int fd = fFile->fd();
    struct stat existing {};
    const bool exists = ::fstatat(fDirectory.fd(), fName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    // The owner is taken from the file being replaced if there is one, else from the directory,
    // which fstat fills into owner only when nothing exists.
    struct stat owner = existing;
    if (runsAsRoot() && (exists || ::fstat(fDirectory.fd(), &owner) == 0))
        (void)::fchown(fd, owner.st_uid, owner.st_gid); // before the mode: chown clears set-id bits
    if (::fchmod(fd, mode) != 0)
        raiseCannotCreateFile(fDisplayPath, errno);
    if (lastWriteTime != 0) {
        // UTIME_OMIT leaves the access time as it is, and only the modification time is set.
        const timespec times[2] = {{0, UTIME_OMIT}, files::unixTimeOf(lastWriteTime)};
        if (::futimens(fd, times) != 0)
            raiseCannotCreateFile(fDisplayPath, errno);
    }
    // With no replace, a file that appeared at the name since the check makes the commit fail with
    // "File exists" instead of being overwritten.
    if (!exists || fExisting == ExistingFile::Keep) {
        fFile->putInPlace({.replaceExisting = false, .flush = false});
        return std::nullopt;
    }
    bool linked = false;
    // The existing file gets its kept name before the rename, so a failed rename still leaves it
    // findable.
    const QByteArray aside = setAside(now, linked);
    try {
        fFile->putInPlace({.replaceExisting = true, .flush = false});
    } catch (...) {
        // The replaced file is still at its name: a link aside goes, a file moved aside
        // comes back (unless something took the name meanwhile: then it stays aside).
        if (linked)
            ::unlinkat(fDirectory.fd(), aside.constData(), 0);
        else
            ::renameat2(fDirectory.fd(), aside.constData(), fDirectory.fd(), fName.constData(), RENAME_NOREPLACE);
        throw;
    }
    return aside;
}

// Keeps the existing file under a name of its own: a hard link where the file system has
// them, so that the name never stands empty, else the file is renamed. Neither ever
// replaces an earlier kept file.
QByteArray RestoredFile::setAside(const QDateTime& now, bool& linked)
{
    const QByteArray stem = fName + '.' + now.toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    const int dir = fDirectory.fd();
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const QByteArray aside = stem + (n > 1 ? '-' + QByteArray::number(n) : QByteArray()) + ".replaced";
        // An EEXIST from linkat means the kept name is taken, and the next number is tried. EPERM,
        // EOPNOTSUPP and EMLINK mean no hard link can be made here, and the file is renamed
        // instead.
        linked = ::linkat(dir, fName.constData(), dir, aside.constData(), 0) == 0;
        if (linked)
            return aside;
        if (errno == EEXIST)
            continue;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
            raiseCannotCreateFile(fDisplayPath, errno);
        if (::renameat2(dir, fName.constData(), dir, aside.constData(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        raiseCannotCreateFile(fDisplayPath, errno);
    }
    raiseCannotCreateFile(fDisplayPath, EEXIST);
}

mode_t RestoredMode(uint32_t attributes, bool hasAttributes, mode_t umask)
{
    constexpr uint32_t kReadOnly = 0x01;
    constexpr uint32_t kUnixExtension = 0x8000;
    // "& 0777" drops the file type and the set-id bits. With 0x8000 set and an upper half of
    // 0x81A4, the mode is 0644, and 0x01 makes it 0444. Without stored attributes and with umask
    // 022, it is 0644.
    mode_t mode = hasAttributes && (attributes & kUnixExtension) ? mode_t((attributes >> 16) & 0777)
                                                                  : mode_t(0666 & ~umask);
    if (hasAttributes && (attributes & kReadOnly))
        mode &= ~mode_t(0222);
    return mode;
}

mode_t ProcessUmask()
{
    // The mask can only be read by setting it, so it is read with umask(0) and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace sevenzip
