// The save reads its archive back before it replaces the earlier one, names sources that
// changed while the engine read them, and leaves no temporary behind however it ends.
#include "platform/sevenzip/engine/SaveSeams.h"
#include "platform/sevenzip/SevenZip.h"
#include "platform/sysutils/SysUtils.h"
#include "support/ArchiveTestKit.h"
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace testkit;
namespace seams = sevenzip::seams;

namespace {

// Sets a seam for the length of a test.
struct BeforeCheck {
    explicit BeforeCheck(std::function<void(int)> hook) { seams::setBeforeCheck(std::move(hook)); }
    ~BeforeCheck() { seams::setBeforeCheck({}); }
};
struct NamedTemporaryOnly {
    NamedTemporaryOnly() { seams::setNamedTemporaryOnly(true); }
    ~NamedTemporaryOnly() { seams::setNamedTemporaryOnly(false); }
};
struct AfterSourceOpened {
    explicit AfterSourceOpened(std::function<void(const QByteArray&)> hook)
    {
        seams::setAfterSourceOpened(std::move(hook));
    }
    ~AfterSourceOpened() { seams::setAfterSourceOpened({}); }
};

off_t sizeOf(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}

// ---- the check ----

const QString kCheckFailed = QStringLiteral("The new archive \"C:\\data\\backup.7z\" failed its check: ");

class SevenZipCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Random bytes do not compress: the engine stores them as they are, first in the
        // solid block (names sort), so a byte at the start of the packed data is theirs.
        prefix.writeFile(QStringLiteral("C:\\data\\noise.dbf"), randomBytes(200000, 1));
        prefix.writeFile(QStringLiteral("C:\\data\\table.dbf"), QByteArray(100000, 't'));
        archive = prefix.writeFile(QStringLiteral("C:\\data\\backup.7z"), "the earlier archive");
        writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
        ASSERT_EQ(writer->Batch().size(), 2u);
    }

    TempWinePrefix prefix;
    std::shared_ptr<I7zOutArchive> writer = CreateArchiveWriter(CLSID_CFormat7z);
    QByteArray archive;
};

struct DamageCase {
    const char* what;
    std::function<void(int fd)> damage;
    const char* failure; // after "failed its check: "
};

TEST_F(SevenZipCheck, RefusesADamagedArchiveAndKeepsTheEarlierOne)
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
        const BeforeCheck damage(c.damage);
        EXPECT_EQ(saveError(*writer, QStringLiteral("C:\\data\\backup.7z")),
                  kCheckFailed + QLatin1String(c.failure));
        EXPECT_EQ(readHostFile(archive), "the earlier archive");
        EXPECT_EQ(directoryEntries(prefix.hostPath(QStringLiteral("C:\\data"))),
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
        const BeforeCheck replace([&](int fd) { substitute.writeOver(fd); });
        EXPECT_EQ(saveError(*writer, QStringLiteral("C:\\data\\backup.7z")),
                  kCheckFailed + QLatin1String(c.failure));
        EXPECT_EQ(readHostFile(archive), "the earlier archive");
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
    EXPECT_GT(seams::lastSaveTimes().check, 0.0);
    EXPECT_EQ(archivePaths(archive), (QStringList{QStringLiteral("data/noise.dbf"), QStringLiteral("data/table.dbf"),
                                                  QStringLiteral("data/table.dbf")}));
    EXPECT_TRUE(testArchive(archive).succeeded());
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
    const auto writer = CreateArchiveWriter(CLSID_CFormat7z);
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);

    // Each changes in one way after the engine opened it: size, modification time, and
    // the change time alone.
    const AfterSourceOpened change([](const QByteArray& path) {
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
    seams::setAfterSourceOpened({});
    writer->SaveArchive(QStringLiteral("C:\\backup.7z"));
    EXPECT_EQ(writer->SourcesChangedWhileRead(), QStringList{});
}

// A file that grows all the time cannot keep the save reading: it ends, with the file
// stored as long as it was when opened.
TEST(SevenZipChangedSources, AFileThatKeepsGrowingDoesNotKeepTheSaveGoing)
{
    TempWinePrefix prefix;
    const QByteArray initial = randomBytes(1 << 20, 4);
    const QByteArray path = prefix.writeFile(QStringLiteral("C:\\data\\log.dbf"), initial);
    const auto writer = CreateArchiveWriter(CLSID_CFormat7z);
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
    const AfterSourceOpened startGrowing([&](const QByteArray&) {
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
    EXPECT_TRUE(readHostFile(out + "/data/log.dbf") == initial);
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

class SevenZipTemporary : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = prefix.makeDirectory(QStringLiteral("C:\\data"));
        prefix.writeFile(QStringLiteral("C:\\data\\a.dbf"), "a");
        prefix.writeFile(QStringLiteral("C:\\data\\b.dbf"), randomBytes(100000, 6));
        archive = prefix.writeFile(QStringLiteral("C:\\data\\backup.7z"), "the earlier archive");
        writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
        ASSERT_EQ(writer->Batch().size(), 2u);
    }

    // Saves in a child process whose save stops between write and check to run
    // whileWritten (in the child); returns the child's wait status. Exit code 90 + n:
    // whileWritten's check n failed; 0: the save went on and succeeded.
    int saveInChild(bool namedOnly, const std::function<void()>& whileWritten)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            seams::setNamedTemporaryOnly(namedOnly);
            seams::setBeforeCheck([&](int) {
                const qsizetype temporaries = temporariesIn(directory).size();
                if (temporaries != (namedOnly ? 1 : 0))
                    ::_exit(91);
                whileWritten();
            });
            try {
                writer->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));
            } catch (...) {
                ::_exit(92);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    void expectUntouched()
    {
        EXPECT_EQ(readHostFile(archive), "the earlier archive");
        EXPECT_EQ(directoryEntries(directory), (QList<QByteArray>{"a.dbf", "b.dbf", "backup.7z"}));
    }

    TempWinePrefix prefix;
    std::shared_ptr<I7zOutArchive> writer = CreateArchiveWriter(CLSID_CFormat7z);
    QByteArray directory;
    QByteArray archive;
};

// The program ends as the signal ends it, and the named temporary goes with it; an
// unnamed one never shows.
TEST_F(SevenZipTemporary, AnEndingSignalLeavesNoTemporary)
{
    for (const bool namedOnly : {false, true}) {
        for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGXFSZ}) {
            SCOPED_TRACE(std::string(namedOnly ? "named" : "unnamed") + " temporary, " + strsignal(signal));
            const int status = saveInChild(namedOnly, [signal] { ::raise(signal); });
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
            EXPECT_EQ(WTERMSIG(status), signal);
            expectUntouched();
        }
    }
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
        EXPECT_EQ(readHostFile(archive), "the earlier archive");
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

    {
        NamedTemporaryOnly named;
        writer->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));
    }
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
// another process namespace) stays; so does every file not named as our temporaries.
TEST_F(SevenZipTemporary, RemovesOnlyUnlockedTemporariesOfWritersThatAreGone)
{
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const QByteArray stale = "/.backup.7z~" + QByteArray::number(gone) + "~AbC123.tmp";
    const QByteArray locked = "/.backup.7z~" + QByteArray::number(gone) + "~Locked.tmp";
    const QList<QByteArray> others = {".backup.7z~12ab~AbC123.tmp", ".backup.7z-AbC123.tmp", "notes~1~AbC123.tmp",
                                      ".backup.7z~" + QByteArray::number(gone) + "~AbC12.tmp"};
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
