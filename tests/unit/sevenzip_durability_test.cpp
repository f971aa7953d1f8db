// The save's commit on the disk: the temporary's data is flushed before it is linked or
// renamed into place and the directory is flushed after; a commit step that fails keeps
// the earlier archive and leaves no temporary. The calls are watched by defining them in
// this program: its own fsync, linkat, close and rename stand before the C library's (as
// an LD_PRELOAD shim would) and call through to them.
#include "platform/sevenzip/SevenZip.h"
#include "support/ArchiveTestKit.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

using namespace testkit;

namespace {

// What the shim watches: the calls on the files of one directory, each as
// "<call> <what>", what being "temporary", "target" or "directory"; and the one call it
// makes fail (by name, on the temporary), with EIO.
struct Watch {
    std::mutex mutex;
    QByteArray directory; // empty: nothing watched
    QByteArray target;
    QStringList calls;
    QString failing;
};
// Never destroyed: the C library's calls may come after the program's statics are gone.
Watch& gWatch = *new Watch;

QByteArray pathOfDescriptor(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path);
    return length > 0 ? QByteArray(path, qsizetype(length)) : QByteArray();
}

// A path named in a call, with its directory's links resolved as /proc shows them.
QByteArray resolvedPath(const char* path)
{
    const QByteArray text(path);
    const qsizetype slash = text.lastIndexOf('/');
    char directory[PATH_MAX];
    if (slash <= 0 || !::realpath(text.left(slash).constData(), directory))
        return text;
    return QByteArray(directory) + text.mid(slash);
}

// The unnamed temporary reads "<directory>/#<inode> (deleted)", a named one
// "<directory>/.backup.7z~<pid>~XXXXXX.tmp".
QString kindOf(const QByteArray& path)
{
    if (path == gWatch.target)
        return QStringLiteral("target");
    if (path == gWatch.directory)
        return QStringLiteral("directory");
    if (path.startsWith(gWatch.directory + "/.backup.7z~") || path.startsWith(gWatch.directory + "/#"))
        return QStringLiteral("temporary");
    return {};
}

// Records the call when it concerns the watched directory; true when it is to fail.
bool watched(const char* call, const QByteArray& path)
{
    const std::lock_guard lock(gWatch.mutex);
    if (gWatch.directory.isEmpty() || !path.startsWith(gWatch.directory))
        return false;
    const QString kind = kindOf(path);
    if (kind.isEmpty())
        return false;
    gWatch.calls.append(QLatin1String(call) + QLatin1Char(' ') + kind);
    return gWatch.failing == QLatin1String(call) && kind == u"temporary";
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int failWith(int error)
{
    errno = error;
    return -1;
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    return watched("fsync", pathOfDescriptor(fd)) ? failWith(EIO) : real(fd);
}

int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    const bool fail = watched("close", pathOfDescriptor(fd));
    const int result = real(fd); // a close that fails has still closed the descriptor
    return fail ? failWith(EIO) : result;
}

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return watched("linkat", resolvedPath(to)) ? failWith(EIO) : real(fromDirectory, from, toDirectory, to, flags);
}

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    if (watched("rename", resolvedPath(from)))
        return failWith(EIO);
    return real(from, to);
}

} // extern "C"

namespace {

// A company folder with two tables and an earlier archive, and a writer of its tables;
// the shim watches the folder while it lives.
class WatchedSave : public EarlierArchive {
public:
    explicit WatchedSave(bool namedTemporaryOnly, const QString& failing = {})
        : EarlierArchive({{QStringLiteral("a.dbf"), randomBytes(100000, 1)}, {QStringLiteral("b.dbf"), "b"}},
                         namedTemporaryOnly)
    {
        const std::lock_guard lock(gWatch.mutex);
        gWatch.directory = resolvedPath(directory + "/.");
        gWatch.directory.chop(2);
        gWatch.target = resolvedPath(archive.constData());
        gWatch.calls.clear();
        gWatch.failing = failing;
    }
    ~WatchedSave()
    {
        const std::lock_guard lock(gWatch.mutex);
        gWatch.directory.clear();
        gWatch.failing.clear();
    }
    WatchedSave(const WatchedSave&) = delete;
    WatchedSave& operator=(const WatchedSave&) = delete;

    QStringList calls() const
    {
        const std::lock_guard lock(gWatch.mutex);
        return gWatch.calls;
    }
};

TEST(SevenZipDurability, DataIsFlushedBeforeItTakesTheNameAndTheDirectoryAfter)
{
    const struct {
        bool namedTemporaryOnly;
        QStringList calls;
    } cases[] = {
        {false, {"fsync temporary", "linkat temporary", "close temporary", "rename temporary", "fsync directory",
                 "close directory"}},
        {true, {"fsync temporary", "close temporary", "rename temporary", "fsync directory", "close directory"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.namedTemporaryOnly ? "named temporary" : "unnamed temporary");
        WatchedSave save(c.namedTemporaryOnly);
        EXPECT_EQ(save.save(), u"(no error)");
        EXPECT_EQ(save.calls(), c.calls);
        EXPECT_TRUE(testArchive(save.archive).succeeded());
    }
}

TEST(SevenZipDurability, AFailedCommitStepKeepsTheEarlierArchiveAndLeavesNoTemporary)
{
    const struct {
        bool namedTemporaryOnly;
        const char* failing;
    } cases[] = {
        {false, "fsync"}, {false, "linkat"}, {false, "close"}, {false, "rename"},
        {true, "fsync"},  {true, "close"},   {true, "rename"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.failing << (c.namedTemporaryOnly ? ", named temporary" : ""));
        WatchedSave save(c.namedTemporaryOnly, QString::fromLatin1(c.failing));
        EXPECT_EQ(save.save(), u"Cannot create file \"C:\\data\\backup.7z\". Input/output error");
        EXPECT_TRUE(save.calls().contains(QString::fromLatin1(c.failing) + QStringLiteral(" temporary"))) << "the call never came";
        EXPECT_EQ(sizeAndHash(readHostFile(save.archive)), sizeAndHash("the earlier archive"));
        EXPECT_EQ(directoryEntries(save.directory), (QList<QByteArray>{"a.dbf", "b.dbf", "backup.7z"}));
    }
}

} // namespace
