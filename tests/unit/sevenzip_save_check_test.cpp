// The save reads its archive back from the disk before it replaces the earlier one, names
// sources that changed while the engine read them, and leaves no temporary behind however
// it ends, a write beyond the file size limit among the ways.
#include "platform/sevenzip/SevenZip.h"
#include "platform/sysutils/SysUtils.h"
#include "support/ArchiveTestKit.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <linux/magic.h>
#include <future>
#include <random>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace testkit;

namespace {

using sevenzip::SaveStep;

off_t sizeOf(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}

// Pages of the file in fd that the page cache holds, -1 where it cannot tell.
long residentPages(int fd)
{
    const off_t size = sizeOf(fd);
    if (size <= 0)
        return -1;
    void* mapped = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED)
        return -1;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages((size_t(size) + size_t(pageSize) - 1) / size_t(pageSize));
    long resident = -1;
    if (::mincore(mapped, size_t(size), pages.data()) == 0) {
        resident = 0;
        for (unsigned char page : pages)
            resident += page & 1;
    }
    ::munmap(mapped, size_t(size));
    return resident;
}

bool inMemoryFileSystem(const QByteArray& path)
{
    struct statfs status;
    return ::statfs(path.constData(), &status) == 0
           && (status.f_type == TMPFS_MAGIC || status.f_type == RAMFS_MAGIC);
}

// ---- the check ----

const QString kCheckFailed = QStringLiteral("The new archive \"C:\\data\\backup.7z\" failed its check: ");

// Random bytes do not compress: the engine stores them as they are, first in the solid
// block (names sort), so a byte at the start of the packed data is theirs.
std::vector<std::pair<QString, QByteArray>> noiseAndTable()
{
    return {{QStringLiteral("noise.dbf"), randomBytes(200000, 1)}, {QStringLiteral("table.dbf"), QByteArray(100000, 't')}};
}

class SevenZipCheck : public ::testing::Test, protected EarlierArchive {
protected:
    SevenZipCheck() : EarlierArchive(noiseAndTable()) {}
    void SetUp() override { ASSERT_EQ(writer->Batch().size(), 2u); }
};

struct DamageCase {
    const char* what;
    std::function<void(int fd)> damage;
    const char* failure; // after "failed its check: "
};

TEST(SevenZipCheckDamage, RefusesADamagedArchiveAndKeepsTheEarlierOne)
{
    const DamageCase cases[] = {
        {"a byte of the packed data", [](int fd) { flipByte(fd, 32 + 1000); }, "data/noise.dbf: CRC error"},
        {"a byte of the headers at the end", [](int fd) { flipByte(fd, sizeOf(fd) - 8); }, "headers error"},
        {"a byte of the start header", [](int fd) { flipByte(fd, 20); }, "it cannot be opened as an archive"},
        {"the last 100 bytes cut off", [](int fd) { ASSERT_EQ(::ftruncate(fd, sizeOf(fd) - 100), 0); },
         "unexpected end of archive"},
        {"bytes after the end", [](int fd) { ASSERT_EQ(::pwrite(fd, "junk", 4, sizeOf(fd)), 4); },
         "data after the end of archive"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        EarlierArchive row(noiseAndTable());
        ASSERT_EQ(row.writer->Batch().size(), 2u);
        row.hooks.beforeCheck = c.damage;
        EXPECT_EQ(saveError(*row.writer, QStringLiteral("C:\\data\\backup.7z")),
                  kCheckFailed + QLatin1String(c.failure));
        EXPECT_EQ(sizeAndHash(readHostFile(row.archive)), sizeAndHash("the earlier archive"));
        EXPECT_EQ(directoryEntries(row.prefix.hostPath(QStringLiteral("C:\\data"))),
                  (QList<QByteArray>{"backup.7z", "noise.dbf", "table.dbf"}));
    }
}

// Another archive takes the place of the one the engine wrote: a valid one, written by
// `7z a` from files in place of the sources. The check compares the archive with what the
// save handed the engine, not only with itself.
class SubstituteArchive {
public:
    explicit SubstituteArchive(const QByteArray& folder) : fFolder(folder) {}
    void add(const QByteArray& path, const QByteArray& contents)
    {
        writeHostFile(fFolder + '/' + path, contents);
        fPaths.append(QString::fromUtf8(path));
    }
    // Makes the archive and writes it over fd.
    void writeOver(int fd) const
    {
        const QStringList arguments = QStringList{QStringLiteral("a"), QStringLiteral("x.7z")} + fPaths;
        const ProcessResult made = runProgram(QStringLiteral("7z"), arguments, 60000, fFolder);
        ASSERT_TRUE(made.succeeded()) << made.describe().toStdString();
        const QByteArray bytes = readHostFile(fFolder + "/x.7z");
        ASSERT_EQ(::ftruncate(fd, 0), 0);
        ASSERT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0), bytes.size());
    }

private:
    QByteArray fFolder;
    QStringList fPaths;
};

TEST_F(SevenZipCheck, RefusesAnArchiveThatDoesNotHoldWhatWasRead)
{
    const QByteArray noise = readHostFile(prefix.hostPath(QStringLiteral("C:\\data\\noise.dbf")));
    const QByteArray table = readHostFile(prefix.hostPath(QStringLiteral("C:\\data\\table.dbf")));
    const struct {
        const char* what;
        std::vector<std::pair<QByteArray, QByteArray>> items;
        const char* failure;
    } cases[] = {
        {"one item left out", {{"data/noise.dbf", noise}}, "data/table.dbf: missing"},
        {"one item more", {{"data/noise.dbf", noise}, {"data/table.dbf", table}, {"data/other.dbf", "x"}},
         "data/other.dbf: not one of the files saved"},
        {"an item of another size", {{"data/noise.dbf", noise}, {"data/table.dbf", table.left(99999)}},
         "data/table.dbf: 99999 bytes stored, 100000 bytes read"},
        {"an item under another path", {{"data/noise.dbf", noise}, {"data/Table.dbf", table}},
         "data/Table.dbf: not one of the files saved"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SubstituteArchive substitute(prefix.root() + "/substitute" + QByteArray::number(++round));
        for (const auto& [path, contents] : c.items)
            substitute.add(path, contents);
        const ScopedHook replace(hooks.beforeCheck, [&](int fd) { substitute.writeOver(fd); });
        EXPECT_EQ(saveError(*writer, QStringLiteral("C:\\data\\backup.7z")),
                  kCheckFailed + QLatin1String(c.failure));
        EXPECT_EQ(sizeAndHash(readHostFile(archive)), sizeAndHash("the earlier archive"));
    }
    EXPECT_EQ(directoryEntries(prefix.hostPath(QStringLiteral("C:\\data"))),
              (QList<QByteArray>{"backup.7z", "noise.dbf", "table.dbf"}));
}

// A source that two masks match is read twice and stored twice under one path: both
// items pair up, no false alarm.
TEST_F(SevenZipCheck, PassesASourceStoredTwice)
{
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("t*"), false);
    ASSERT_EQ(writer->Batch().size(), 3u);
    EXPECT_EQ(saveError(*writer, QStringLiteral("C:\\data\\backup.7z")), u"(no error)");
    EXPECT_EQ(hooks.steps, (std::vector{SaveStep::written, SaveStep::flushed, SaveStep::checked, SaveStep::placed}));
    EXPECT_EQ(archivePaths(archive), (QStringList{QStringLiteral("data/noise.dbf"), QStringLiteral("data/table.dbf"),
                                                  QStringLiteral("data/table.dbf")}));
    EXPECT_TRUE(testArchive(archive).succeeded());
}

// The check must not prove the pages the engine just wrote: when it starts, none of the
// new archive is in the page cache, so every byte it reads comes from the disk.
TEST_F(SevenZipCheck, ReadsTheArchiveFromTheDisk)
{
    if (inMemoryFileSystem(archive))
        GTEST_SKIP() << "the temporary folder is in memory: its pages are its storage";
    long resident = -2;
    {
        const ScopedHook hook(hooks.beforeCheck, [&](int fd) { resident = residentPages(fd); });
        writer->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));
    }
    EXPECT_EQ(resident, 0) << "pages of the new archive were still cached when the check began";
    EXPECT_TRUE(testArchive(archive).succeeded());
    EXPECT_TRUE(writer->DirectoryNotFlushed().isEmpty());
}

// ---- sources that change while the engine reads them ----

TEST(SevenZipChangedSources, NamesEachSourceThatChangedWhileRead)
{
    TempWinePrefix prefix;
    prefix.writeFile(QStringLiteral("C:\\data\\grown.dbf"), randomBytes(300000, 2));
    prefix.writeFile(QStringLiteral("C:\\data\\retimed.dbf"), "contents");
    prefix.writeFile(QStringLiteral("C:\\data\\chmodded.dbf"), "contents");
    prefix.writeFile(QStringLiteral("C:\\data\\steady.dbf"), "contents");
    const QByteArray grownBefore = readHostFile(prefix.hostPath(QStringLiteral("C:\\data\\grown.dbf")));
    TestHooks hooks;
    const auto writer = CreateArchiveWriter(CLSID_CFormat7z, hooks.hooks());
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);

    // Each changes in one way after the engine opened it: size, modification time, and
    // the change time alone.
    const ScopedHook change(hooks.afterSourceOpened, [](const QByteArray& path) {
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (path.endsWith("/grown.dbf")) {
            const QByteArray more = randomBytes(1 << 20, 3);
            (void)!::write(fd, more.constData(), size_t(more.size()));
        } else if (path.endsWith("/retimed.dbf")) {
            struct stat status;
            ::fstat(fd, &status);
            timespec times[2] = {status.st_atim, status.st_mtim};
            times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000; // a nanosecond apart
            ::futimens(fd, times);
        } else if (path.endsWith("/chmodded.dbf")) {
            ::fchmod(fd, 0640);
        }
        ::close(fd);
    });
    writer->SaveArchive(QStringLiteral("C:\\backup.7z"));

    QStringList changed = writer->SourcesChangedWhileRead();
    changed.sort();
    EXPECT_EQ(changed, (QStringList{QStringLiteral("C:\\data\\chmodded.dbf"), QStringLiteral("C:\\data\\grown.dbf"),
                                    QStringLiteral("C:\\data\\retimed.dbf")}));
    // The grown file is stored as it was when opened: the engine never read further.
    const QByteArray archive = prefix.hostPath(QStringLiteral("C:\\backup.7z"));
    EXPECT_TRUE(testArchive(archive).succeeded());
    const QByteArray out = prefix.root() + "/extracted";
    ASSERT_TRUE(extractArchive(archive, out).succeeded());
    const QByteArray grownStored = readHostFile(out + "/data/grown.dbf");
    EXPECT_EQ(grownStored.size(), grownBefore.size());
    EXPECT_TRUE(grownStored == grownBefore);
    const QByteArray grownNow = readHostFile(prefix.hostPath(QStringLiteral("C:\\data\\grown.dbf")));
    EXPECT_EQ(grownNow.size(), grownBefore.size() + (1 << 20));

    // The next save reads the files as they are now, unchanged while read.
    hooks.afterSourceOpened = {};
    writer->SaveArchive(QStringLiteral("C:\\backup.7z"));
    EXPECT_EQ(writer->SourcesChangedWhileRead(), QStringList{});
}

// A source that two masks matched is read twice, and changed twice: it is named once.
TEST(SevenZipChangedSources, ASourceTwoMasksMatchedIsNamedOnce)
{
    TempWinePrefix prefix;
    prefix.writeFile(QStringLiteral("C:\\data\\notas.dbf"), "contents");
    prefix.writeFile(QStringLiteral("C:\\data\\steady.dbf"), "contents");
    TestHooks hooks;
    const auto writer = CreateArchiveWriter(CLSID_CFormat7z, hooks.hooks());
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("notas.*"), false);
    ASSERT_EQ(writer->Batch().size(), 3u);
    hooks.afterSourceOpened = [](const QByteArray& path) {
        if (path.endsWith("/notas.dbf"))
            ::chmod(path.constData(), 0640); // the change time moves at each opening
    };
    writer->SaveArchive(QStringLiteral("C:\\backup.7z"));
    EXPECT_EQ(writer->SourcesChangedWhileRead(), QStringList{QStringLiteral("C:\\data\\notas.dbf")});
}

// A file that grows all the time cannot keep the save reading: it ends, with the file
// stored as long as it was when opened.
TEST(SevenZipChangedSources, AFileThatKeepsGrowingDoesNotKeepTheSaveGoing)
{
    TempWinePrefix prefix;
    const QByteArray initial = randomBytes(1 << 20, 4);
    const QByteArray path = prefix.writeFile(QStringLiteral("C:\\data\\log.dbf"), initial);
    TestHooks hooks;
    const auto writer = CreateArchiveWriter(CLSID_CFormat7z, hooks.hooks());
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);

    // Once the engine has opened it, random bytes come faster than the engine compresses
    // them, up to 64 MiB.
    std::atomic<bool> stop{false};
    std::thread grower;
    const auto grow = [&] {
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        std::mt19937 generator(5);
        QByteArray block(64 << 10, Qt::Uninitialized);
        for (int written = 0; !stop && written < 1024; ++written) {
            for (char& byte : block)
                byte = char(generator());
            if (::write(fd, block.constData(), size_t(block.size())) < 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(fd);
    };
    const ScopedHook startGrowing(hooks.afterSourceOpened, [&](const QByteArray&) {
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        (void)!::write(fd, "more", 4); // at least this before the engine reads on
        ::close(fd);
        grower = std::thread(grow);
    });
    auto save = std::async(std::launch::async, [&] { return saveError(*writer, QStringLiteral("C:\\backup.7z")); });
    const bool ended = save.wait_for(std::chrono::seconds(180)) == std::future_status::ready;
    stop = true;
    const QString error = save.get();
    if (grower.joinable())
        grower.join();
    ASSERT_TRUE(ended) << "the save kept reading the growing file";
    EXPECT_EQ(error, u"(no error)");
    EXPECT_EQ(writer->SourcesChangedWhileRead(), QStringList{QStringLiteral("C:\\data\\log.dbf")});

    const std::vector<ArchiveItem> items = listArchive(prefix.hostPath(QStringLiteral("C:\\backup.7z")));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].value(QStringLiteral("Size")), QString::number(initial.size()));
    const QByteArray out = prefix.root() + "/extracted";
    ASSERT_TRUE(extractArchive(prefix.hostPath(QStringLiteral("C:\\backup.7z")), out).succeeded());
    EXPECT_EQ(sizeAndHash(readHostFile(out + "/data/log.dbf")), sizeAndHash(initial));
}

// ---- the temporary, however the save ends ----

// The temporaries of C:\data\backup.7z: hidden, named after the archive.
QList<QByteArray> temporariesIn(const QByteArray& directory)
{
    QList<QByteArray> found;
    for (const QByteArray& name : directoryEntries(directory))
        if (name.startsWith(".backup.7z~"))
            found.append(name);
    return found;
}

class SevenZipTemporary : public ::testing::Test, protected EarlierArchive {
protected:
    SevenZipTemporary() : EarlierArchive({{QStringLiteral("a.dbf"), "a"}, {QStringLiteral("b.dbf"), randomBytes(100000, 6)}})
    {
    }
    void SetUp() override { ASSERT_EQ(writer->Batch().size(), 2u); }

    // Saves in a child process whose save stops between write and check to run
    // whileWritten (in the child); returns the child's wait status. Exit code 90 + n:
    // whileWritten's check n failed; 0: the save went on and succeeded.
    int saveInChild(bool namedOnly, const std::function<void()>& whileWritten)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            const std::shared_ptr<I7zOutArchive> saver = namedOnly ? namedOnlyWriter() : writer;
            hooks.beforeCheck = [&](int) {
                const qsizetype temporaries = temporariesIn(directory).size();
                if (temporaries != (namedOnly ? 1 : 0))
                    ::_exit(91);
                whileWritten();
            };
            try {
                saver->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));
            } catch (...) {
                ::_exit(92);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    // The fixture's batch in a writer that takes named temporaries only.
    std::shared_ptr<I7zOutArchive> namedOnlyWriter()
    {
        const auto named = CreateArchiveWriter(CLSID_CFormat7z, hooks.hooks(true));
        named->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
        return named;
    }

    void expectUntouched()
    {
        EXPECT_EQ(sizeAndHash(readHostFile(archive)), sizeAndHash("the earlier archive"));
        EXPECT_EQ(directoryEntries(directory), (QList<QByteArray>{"a.dbf", "b.dbf", "backup.7z"}));
    }

};

// The program ends as the signal ends it, and the named temporary goes with it; an
// unnamed one never shows.
TEST_F(SevenZipTemporary, AnEndingSignalLeavesNoTemporary)
{
    for (const bool namedOnly : {false, true}) {
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(std::string(namedOnly ? "named" : "unnamed") + " temporary, " + strsignal(signal));
            const int status = saveInChild(namedOnly, [signal] { ::raise(signal); });
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
            EXPECT_EQ(WTERMSIG(status), signal);
            expectUntouched();
        }
    }
}

// Under a file size limit smaller than the archive the engine's write fails with EFBIG:
// the save raises the system's words for it (the dialog's text), a stderr line names the
// archive, the earlier archive stays and no temporary does, and SIGXFSZ has its default
// action again afterwards. Run in a child process, which the limit and the redirected
// stderr concern alone.
TEST_F(SevenZipTemporary, AFileSizeLimitFailsTheSaveAndNamesTheArchive)
{
    QTemporaryDir outputs;
    const QByteArray errors = QFile::encodeName(outputs.path()) + "/stderr.txt";
    const QByteArray message = QFile::encodeName(outputs.path()) + "/message.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const int errorFile = ::open(errors.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int messageFile = ::open(message.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (errorFile < 0 || messageFile < 0 || ::dup2(errorFile, STDERR_FILENO) < 0)
            ::_exit(90);
        const rlimit limit{64 * 1024, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(91);
        const QByteArray text = saveError(*writer, QStringLiteral("C:\\data\\backup.7z")).toUtf8();
        if (::write(messageFile, text.constData(), size_t(text.size())) != text.size())
            ::_exit(92);
        struct sigaction after {};
        ::sigaction(SIGXFSZ, nullptr, &after);
        ::_exit(after.sa_handler == SIG_DFL ? 0 : 93);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readHostFile(message), "File too large");
    const QByteArray program = host::ExtractFileName(host::ProgramPath());
    EXPECT_EQ(readHostFile(errors), program + ": error: \"C:\\data\\backup.7z\": File too large\n");
    expectUntouched();
}

// The signal reaches the program during a save without ending it; a handler of the
// program's own is left alone.
TEST_F(SevenZipTemporary, TheFileSizeSignalIsIgnoredOnlyDuringTheSave)
{
    struct sigaction during {};
    {
        const ScopedHook hook(hooks.beforeCheck, [&](int) {
            ::sigaction(SIGXFSZ, nullptr, &during);
            ::raise(SIGXFSZ);
        });
        writer->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));
    }
    EXPECT_EQ(during.sa_handler, SIG_IGN);
    struct sigaction after {};
    ::sigaction(SIGXFSZ, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
    EXPECT_TRUE(testArchive(archive).succeeded());

    static std::atomic<int> caught{0};
    struct sigaction own {};
    own.sa_handler = [](int) { ++caught; };
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGXFSZ, &own, &previous), 0);
    {
        const ScopedHook hook(hooks.beforeCheck, [&](int) { ::raise(SIGXFSZ); });
        writer->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));
    }
    ::sigaction(SIGXFSZ, nullptr, &after);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(caught.load(), 1);
    EXPECT_EQ(after.sa_handler, own.sa_handler);
}

// SIGKILL cannot be caught: a named temporary stays until the next save into the
// directory removes it; an unnamed one is gone with the process.
TEST_F(SevenZipTemporary, AfterSigkillTheNextSaveLeavesNoTemporary)
{
    for (const bool namedOnly : {false, true}) {
        SCOPED_TRACE(namedOnly ? "named temporary" : "unnamed temporary");
        const int status = saveInChild(namedOnly, [] { ::raise(SIGKILL); });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "exit status " << status;
        EXPECT_EQ(temporariesIn(directory).size(), namedOnly ? 1 : 0);
        EXPECT_EQ(sizeAndHash(readHostFile(archive)), sizeAndHash("the earlier archive"));
    }
    writer->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));
    EXPECT_EQ(directoryEntries(directory), (QList<QByteArray>{"a.dbf", "b.dbf", "backup.7z"}));
    EXPECT_TRUE(testArchive(archive).succeeded());
}

// A save never removes the temporary that another running save writes: both end well.
TEST_F(SevenZipTemporary, TwoSavesAtOnceBothSucceed)
{
    int ready[2], proceed[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(proceed), 0);
    auto first = std::async(std::launch::async, [&] {
        return saveInChild(true, [&] {
            char byte = 'r';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(proceed[0], &byte, 1);
        });
    });
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const QList<QByteArray> firstTemporary = temporariesIn(directory);
    ASSERT_EQ(firstTemporary.size(), 1);

    namedOnlyWriter()->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));
    EXPECT_EQ(temporariesIn(directory), firstTemporary) << "the second save removed the first one's temporary";
    EXPECT_TRUE(testArchive(archive).succeeded());

    (void)!::write(proceed[1], &byte, 1);
    const int status = first.get();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << status;
    EXPECT_EQ(directoryEntries(directory), (QList<QByteArray>{"a.dbf", "b.dbf", "backup.7z"}));
    EXPECT_TRUE(testArchive(archive).succeeded());
    for (int fd : {ready[0], ready[1], proceed[0], proceed[1]})
        ::close(fd);
}

// A temporary whose writer is gone but which someone still holds locked (a writer in
// another process namespace) stays; so does every file not named as a temporary of the
// archive being saved: another archive's, or a file of somebody else's that only looks
// like one.
TEST_F(SevenZipTemporary, RemovesOnlyUnlockedTemporariesOfWritersThatAreGone)
{
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const QByteArray stale = "/.backup.7z~" + QByteArray::number(gone) + "~AbC123.tmp";
    const QByteArray locked = "/.backup.7z~" + QByteArray::number(gone) + "~Locked.tmp";
    const QByteArray goneId = QByteArray::number(gone);
    const QList<QByteArray> others = {".backup.7z~12ab~AbC123.tmp", ".backup.7z-AbC123.tmp", "notes~1~AbC123.tmp",
                                      ".backup.7z~" + goneId + "~AbC12.tmp", ".notas.dbf~" + goneId + "~abcdef.tmp",
                                      ".backup01012020.7z~" + goneId + "~AbC123.tmp",
                                      ".xbackup.7z~" + goneId + "~AbC123.tmp", ".backup.7z~~" + goneId + "~AbC123.tmp"};
    for (const QByteArray& name : QList<QByteArray>{stale, locked} + others)
        writeHostFile(directory + (name.startsWith('/') ? name : '/' + name), "left behind");
    const int lock = ::open((directory + locked).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    writer->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));
    QList<QByteArray> expected = QList<QByteArray>{"a.dbf", "b.dbf", "backup.7z", locked.mid(1)} + others;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(directory), expected);

    ::close(lock);
    writer->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));
    expected.removeOne(locked.mid(1));
    EXPECT_EQ(directoryEntries(directory), expected);
}

} // namespace
