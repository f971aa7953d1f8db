// Reading existing archives through the engine: their items as `7z l -slt` shows them,
// damage found as the backup's read-back finds it, a failing disk told apart from a
// damaged archive, the cache dropped before the first read, and extraction into files.
#include "platform/sevenzip/ArchiveReader.h"
#include "platform/sevenzip/SevenZip.h"
#include "platform/sysutils/SysUtils.h"
#include "support/ArchiveTestKit.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testkit;
using sevenzip::ArchiveEntry;
using sevenzip::DamagedArchive;
using sevenzip::OpenArchiveReader;

// ---- a failing disk: reads of one file fail from a given read on ----
//
// Every pread of this program comes here first (the archive streams read with pread);
// reads of the armed file, from its afterReads-th on, fail with error.

namespace {

// Device and inode pick out the file whatever descriptor reads it. The default afterReads of
// INT_MAX never fails. reads counts only reads of the armed file and is atomic, so concurrent
// preads are all counted.
struct ReadFault {
    dev_t device = 0;
    ino_t inode = 0;
    int afterReads = INT_MAX;
    int error = EIO;
    std::atomic<int> reads{0};
};
// A null value means that no fault is armed.
std::atomic<ReadFault*> gReadFault{nullptr};

} // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    // The libc pread is looked up once, on the first call, and every read that does not fail is
    // passed on to it.
    static const auto real = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread"));
    if (ReadFault* fault = gReadFault.load()) {
        struct stat status;
        // The counter only advances for the armed file. With afterReads 0 the first read fails,
        // and with 3 reads 0 to 2 pass and the fourth fails. A failing read returns -1 with errno
        // set, and the real pread is never called for it.
        if (::fstat(fd, &status) == 0 && status.st_dev == fault->device && status.st_ino == fault->inode
            && fault->reads++ >= fault->afterReads) {
            errno = fault->error;
            return -1;
        }
    }
    return real(fd, buffer, count, offset);
}

namespace {

// Arms a fault for the file open at fd (or at path) while it lives.
class FailingReads {
public:
    FailingReads(const QByteArray& path, int afterReads, int error = EIO)
    {
        struct stat status;
        EXPECT_EQ(::stat(path.constData(), &status), 0);
        arm(status, afterReads, error);
    }
    FailingReads(int fd, int afterReads, int error = EIO)
    {
        struct stat status;
        EXPECT_EQ(::fstat(fd, &status), 0);
        arm(status, afterReads, error);
    }
    // Only one fault can be armed at a time. Arming another replaces it, and destroying any
    // instance disarms whichever fault is current.
    ~FailingReads() { gReadFault.store(nullptr); }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    int reads() const { return fFault.reads.load(); }

private:
    // The pointer is published last, so pread never sees a half-filled fault.
    void arm(const struct stat& status, int afterReads, int error)
    {
        fFault.device = status.st_dev;
        fFault.inode = status.st_ino;
        fFault.afterReads = afterReads;
        fFault.error = error;
        gReadFault.store(&fFault);
    }
    ReadFault fFault;
};

// `ls -l`'s mode text, as `7z l -slt` ends an item's attributes with it.
QString modeText(uint32_t mode)
{
    // Only directories and links get their own type letter. Every other type shows as "-".
    QString text = S_ISDIR(mode) ? QStringLiteral("d") : S_ISLNK(mode) ? QStringLiteral("l") : QStringLiteral("-");
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400u >> bit)) ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    return text;
}

// What an Extract did: each item's descriptor asked for, and how each item ended.
class RecordingTarget final : public sevenzip::ExtractTarget {
public:
    // openFor: the descriptor for an item (-1 to skip it); the target keeps none.
    explicit RecordingTarget(std::function<int(const ArchiveEntry&)> openFor) : fOpenFor(std::move(openFor)) {}

    int open(const ArchiveEntry& entry) noexcept override
    {
        // The item is recorded before the callback is asked, so a declined item still appears in
        // opened.
        opened.append(entry.path);
        return fOpenFor(entry);
    }
    void finish(const ArchiveEntry& entry, const std::optional<QString>& failure) noexcept override
    {
        // A second finish for the same path overwrites the first result.
        finished[entry.path] = failure.value_or(QStringLiteral("ok"));
    }

    QStringList opened;
    std::map<QString, QString> finished; // path: "ok" or the failure

private:
    std::function<int(const ArchiveEntry&)> fOpenFor;
};

// Files written by descriptor into a folder of the test's, one per item.
class FolderTarget {
public:
    // A failure of mkdir, such as the folder already existing, is ignored.
    explicit FolderTarget(const QByteArray& folder) : fFolder(folder) { ::mkdir(folder.constData(), 0700); }
    // Every descriptor this target handed out is closed here, since the RecordingTarget keeps
    // none.
    ~FolderTarget()
    {
        for (int fd : fOpen)
            ::close(fd);
    }
    int open(const ArchiveEntry& entry)
    {
        const QByteArray path = pathOf(entry);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        fOpen.push_back(fd);
        return fd;
    }
    QByteArray pathOf(const ArchiveEntry& entry) const
    {
        // Only the last path section is used, so items are written flat into the folder. Two items
        // with the same file name would share one file.
        return fFolder + '/' + entry.path.section(QLatin1Char('/'), -1).toUtf8();
    }

private:
    QByteArray fFolder;
    std::vector<int> fOpen;
};

// An archive the real writer made: noise.dbf (random bytes, stored as they are, first in
// the solid block) and table.dbf, under data/.
class ArchiveReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 200000 random bytes come from seed 1, so every run builds the same archive.
        noise = randomBytes(200000, 1);
        table = QByteArray(100000, 't');
        prefix.writeFile(QStringLiteral("C:\\data\\noise.dbf"), noise);
        prefix.writeFile(QStringLiteral("C:\\data\\table.dbf"), table);
        const auto writer = CreateArchiveWriter(CLSID_CFormat7z);
        writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
        writer->SaveArchive(QStringLiteral("C:\\backup.7z"));
        archive = prefix.hostPath(QStringLiteral("C:\\backup.7z"));
        // The sound archive's bytes are kept so that each damaged copy starts from them, leaving
        // the archive itself untouched.
        sound = readHostFile(archive);
    }

    // A copy of the archive of its own, damaged by damage(fd).
    QByteArray damagedCopy(const QString& name, const std::function<void(int fd)>& damage) const
    {
        const QByteArray path = prefix.root() + '/' + name.toUtf8();
        writeHostFile(path, sound);
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        // The damage callback receives a read-write descriptor to the copy, which is closed
        // afterwards.
        damage(fd);
        ::close(fd);
        return path;
    }

    TempWinePrefix prefix;
    QByteArray noise, table, archive, sound;
};

off_t sizeOfFd(int fd)
{
    struct stat status;
    // Returns -1 when fstat fails.
    return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}

// What the reader makes of a file: "ok", "damaged: <reason>" (with DamagedArchive's
// message checked), "test: <failure>", or "error: <message>".
QString verdictOn(const QByteArray& path, const QString& displayPath)
{
    // Both opening and Test can fail: opening by throwing, Test by returning a failure text.
    try {
        const auto reader = OpenArchiveReader(path, displayPath);
        if (const std::optional<QString> failure = reader->Test())
            return QStringLiteral("test: ") + *failure;
        return QStringLiteral("ok");
    } catch (const DamagedArchive& damaged) {
        // A damaged archive's message must be the display path, a colon and a blank, and then the
        // reason.
        EXPECT_EQ(damaged.Message, displayPath + QStringLiteral(": ") + damaged.Reason);
        return QStringLiteral("damaged: ") + damaged.Reason;
    } catch (const Exception& error) {
        return QStringLiteral("error: ") + error.Message;
    }
}

// ---- items ----

TEST(ArchiveReaderItems, ReadsEveryItemAs7zListsIt)
{
    // The tree is built outside any prefix, and the system's 7z program packs it.
    QTemporaryDir directory;
    const QByteArray root = QFile::encodeName(directory.path());
    writeHostFile(root + "/lumo/firma3/notas.dbf", randomBytes(70000, 7));
    writeHostFile(root + "/lumo/firma3/nfe/31122025-nfe.xml", "<nfe/>");
    writeHostFile(root + "/lumo/firma3/empty.dbf", "");
    // The name holds a 4-byte UTF-8 sequence.
    writeHostFile(root + "/lumo/firma3/a\xc3\xa7\xc3\xa3o \xf0\x9f\x93\x84.xml", "beyond the basic plane");
    writeHostFile(root + "/lumo/firma3/readonly.dbf", "read only");
    ASSERT_EQ(::chmod((root + "/lumo/firma3/readonly.dbf").constData(), 0444), 0);
    // The access time is left alone, and the modification time is set to 1600000000 s plus
    // 123456700 ns.
    const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 123456700}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/lumo/firma3/notas.dbf").constData(), times, 0), 0);
    const ProcessResult made = runProgram(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("x.7z"),
                                                                 QStringLiteral("lumo")}, 60000, root);
    ASSERT_TRUE(made.succeeded()) << made.describe().toStdString();

    const auto reader = OpenArchiveReader(root + "/x.7z", QStringLiteral("C:\\x.7z"));
    const std::vector<ArchiveItem> listed = listArchive(root + "/x.7z");
    const std::vector<ArchiveEntry>& items = reader->Items();
    ASSERT_EQ(items.size(), listed.size());
    ASSERT_EQ(items.size(), 8u); // lumo, firma3, nfe and five files
    for (size_t i = 0; i < items.size(); ++i) {
        const ArchiveEntry& item = items[i];
        const ArchiveItem& slt = listed[i];
        SCOPED_TRACE(slt.value(QStringLiteral("Path")).toStdString());
        // An item's index is its position in Items().
        EXPECT_EQ(item.index, i);
        EXPECT_EQ(item.path, slt.value(QStringLiteral("Path")));
        EXPECT_EQ(QString::number(item.size), slt.value(QStringLiteral("Size")));
        EXPECT_EQ(sevenZipTimeText(item.lastWriteTime), slt.value(QStringLiteral("Modified")));
        EXPECT_EQ(item.isDirectory, slt.value(QStringLiteral("Attributes")).startsWith(QLatin1Char('D')));
        EXPECT_EQ(item.isDirectory, (item.attributes & 0x10) != 0);
        ASSERT_TRUE(item.hasAttributes);
        // Bit 0x8000 marks a Unix mode stored in the upper 16 bits. The checks below read the mode
        // from there.
        ASSERT_TRUE(item.attributes & 0x8000) << "no mode stored";
        EXPECT_TRUE(slt.value(QStringLiteral("Attributes")).endsWith(QLatin1Char(' ') + modeText(item.attributes >> 16)))
            << slt.value(QStringLiteral("Attributes")).toStdString();
        struct stat source;
        ASSERT_EQ(::lstat((root + '/' + item.path.toUtf8()).constData(), &source), 0);
        // lstat gives the whole st_mode, type bits included, and it must equal what was stored.
        EXPECT_EQ(item.attributes >> 16, source.st_mode);
    }
    const auto notas = std::find_if(items.begin(), items.end(),
                                    [](const ArchiveEntry& e) { return e.path == u"lumo/firma3/notas.dbf"; });
    ASSERT_NE(notas, items.end());
    EXPECT_EQ(notas->size, 70000u);
    // The time is a count of 100 ns ticks since 1601. The 11644473600 s between 1601 and 1970 are
    // added to the seconds, the sum is multiplied by 10^7, and 123456700 ns adds 1234567 ticks.
    EXPECT_EQ(notas->lastWriteTime, (1600000000ull + 11644473600ull) * 10000000ull + 1234567);
    EXPECT_EQ(reader->Test(), std::nullopt);
}

// ---- damage, found as the read-back finds it; the archive itself is never changed ----

TEST_F(ArchiveReader, FindsDamageAsTheReadBackDoes)
{
    // The start header takes the first 32 bytes, so offset 1032 falls in the packed data of
    // noise.dbf. That item is stored unchanged at the front of the solid block, so the flip shows
    // up only as a CRC error when testing. A flip at offset 20 hits the start header itself, and
    // "PK\3\4" is the ZIP signature, which is not a 7z file.
    const struct {
        const char* what;
        std::function<void(int fd)> damage;
        const char* verdict;
    } cases[] = {
        {"sound", [](int) {}, "ok"},
        {"a byte of the packed data", [](int fd) { flipByte(fd, 32 + 1000); }, "test: data/noise.dbf: CRC error"},
        {"a byte of the headers at the end", [](int fd) { flipByte(fd, sizeOfFd(fd) - 8); },
         "damaged: headers error"},
        {"a byte of the start header", [](int fd) { flipByte(fd, 20); },
         "damaged: it cannot be opened as an archive"},
        {"the last 100 bytes cut off", [](int fd) { ASSERT_EQ(::ftruncate(fd, sizeOfFd(fd) - 100), 0); },
         "damaged: unexpected end of archive"},
        {"bytes after the end", [](int fd) { ASSERT_EQ(::pwrite(fd, "junk", 4, sizeOfFd(fd)), 4); },
         "damaged: data after the end of archive"},
        {"not a 7z file", [](int fd) {
             ASSERT_EQ(::ftruncate(fd, 0), 0);
             ASSERT_EQ(::pwrite(fd, "PK\3\4 not this", 13, 0), 13);
         },
         "damaged: it cannot be opened as an archive"},
        {"an empty file", [](int fd) { ASSERT_EQ(::ftruncate(fd, 0), 0); },
         "damaged: it cannot be opened as an archive"},
    };
    // The running number gives every copy a name of its own.
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray path = damagedCopy(QStringLiteral("case%1.7z").arg(++row), c.damage);
        const QByteArray before = readHostFile(path);
        EXPECT_EQ(verdictOn(path, QStringLiteral("C:\\backup.7z")), QString::fromUtf8(c.verdict));
        // Only reading is allowed: the file's size and hash must be the same as before.
        EXPECT_EQ(sizeAndHash(readHostFile(path)), sizeAndHash(before)) << "the reader changed the archive";
    }
}

TEST_F(ArchiveReader, NamesAFileThatIsNotThereOrNotAFile)
{
    ::mkfifo((prefix.root() + "/fifo.7z").constData(), 0600);
    const struct {
        QByteArray path;
        const char* verdict;
    } cases[] = {
        {prefix.root() + "/missing.7z", "error: Cannot open file \"C:\\x.7z\". No such file or directory"},
        {prefix.root(), "error: Cannot open file \"C:\\x.7z\". Is a directory"},
        {prefix.root() + "/fifo.7z", "error: Cannot open file \"C:\\x.7z\". Not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The message always names the display path, whatever the host path is.
        EXPECT_EQ(verdictOn(c.path, QStringLiteral("C:\\x.7z")), QString::fromUtf8(c.verdict));
    }
}

// ---- a read error is not damage ----

TEST_F(ArchiveReader, AReadErrorIsNotDamage)
{
    int readsToOpen = 0;
    {
        // With INT_MAX nothing fails, so this only counts the reads that opening takes.
        const FailingReads counting(archive, INT_MAX);
        OpenArchiveReader(archive, QStringLiteral("C:\\backup.7z"));
        readsToOpen = counting.reads();
    }
    // If the reads did not pass through this pread, none of the fault cases below would test
    // anything.
    ASSERT_GT(readsToOpen, 0) << "the reader's reads did not come through pread";

    const QString cannotRead = QStringLiteral("error: Cannot read file \"C:\\backup.7z\". ");
    {
        SCOPED_TRACE("the first read fails");
        const FailingReads failing(archive, 0);
        EXPECT_EQ(verdictOn(archive, QStringLiteral("C:\\backup.7z")), cannotRead + QStringLiteral("Input/output error"));
    }
    {
        SCOPED_TRACE("a read of the test fails");
        // verdictOn opens the archive again, and those reads pass. The first read after them
        // belongs to Test and fails.
        const FailingReads failing(archive, readsToOpen);
        EXPECT_EQ(verdictOn(archive, QStringLiteral("C:\\backup.7z")), cannotRead + QStringLiteral("Input/output error"));
    }
    {
        SCOPED_TRACE("another errno");
        const FailingReads failing(archive, 0, ENXIO);
        // The errno is carried into the message as the system's text for it.
        EXPECT_EQ(verdictOn(archive, QStringLiteral("C:\\backup.7z")), cannotRead + QStringLiteral("No such device or address"));
    }
    {
        SCOPED_TRACE("a read of an extraction fails");
        // The reader is opened before the fault is armed, so only the extraction's reads fail.
        const auto reader = OpenArchiveReader(archive, QStringLiteral("C:\\backup.7z"));
        FolderTarget folder(prefix.root() + "/out");
        RecordingTarget target([&](const ArchiveEntry& e) { return folder.open(e); });
        const FailingReads failing(archive, 0);
        try {
            reader->Extract({0, 1}, target);
            ADD_FAILURE() << "no error";
        } catch (const DamagedArchive& damaged) {
            ADD_FAILURE() << "taken for damage: " << damaged.Message.toStdString();
        } catch (const Exception& error) {
            // A read failure must end the extraction with a plain error, not be reported as
            // damage.
            EXPECT_EQ(QStringLiteral("error: ") + error.Message, cannotRead + QStringLiteral("Input/output error"));
        }
        // No item may be reported as extracted, and every item that was opened must also have been
        // finished.
        for (const auto& [path, how] : target.finished)
            EXPECT_NE(how, u"ok") << path.toStdString();
        EXPECT_EQ(target.finished.size(), size_t(target.opened.size())) << "an item opened was never ended";
    }
}

TEST_F(ArchiveReader, TheReadBackTellsAReadErrorFromDamage)
{
    const QByteArray data = prefix.hostPath(QStringLiteral("C:\\data"));
    // The earlier archive does not match "*.dbf", so it stays out of the batch. It has to survive
    // every failed save unchanged.
    archive = prefix.writeFile(QStringLiteral("C:\\data\\backup.7z"), "the earlier archive");
    testkit::TestHooks hooks;
    const auto writer = CreateArchiveWriter(CLSID_CFormat7z, hooks.hooks());
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
    for (const int afterReads : {0, 3}) {
        SCOPED_TRACE(afterReads);
        std::unique_ptr<FailingReads> failing;
        // The fault is armed on the descriptor the hook is given. On the first pass the
        // read-back's first read fails, and on the second its fourth read fails.
        hooks.beforeCheck = [&](int fd) { failing = std::make_unique<FailingReads>(fd, afterReads); };
        EXPECT_EQ(saveError(*writer, QStringLiteral("C:\\data\\backup.7z")),
                  u"The new archive \"C:\\data\\backup.7z\" could not be read back: Input/output error");
        hooks.beforeCheck = {};
        ASSERT_TRUE(failing);
        // A count above afterReads shows that the fault actually fired during the read-back.
        EXPECT_GT(failing->reads(), afterReads);
        // Disarming before the file is read below keeps that read from failing.
        failing.reset();
        EXPECT_EQ(sizeAndHash(readHostFile(archive)), sizeAndHash("the earlier archive"));
    }
    // No other file is left in the folder after the failed saves.
    EXPECT_EQ(directoryEntries(data), (QList<QByteArray>{"backup.7z", "noise.dbf", "table.dbf"}));
}

// ---- what is read is what the disk holds ----

// Pages of the file in the page cache, and pages in all.
std::pair<size_t, size_t> residentPages(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    const size_t size = size_t(sizeOfFd(fd));
    // The mapping stays valid after the descriptor is closed.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    // Mapping fails for an empty file, among other cases, and then zero pages are reported.
    if (map == MAP_FAILED)
        return {0, 0};
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    // The vector gets one byte per page, rounded up: 10000 bytes with 4096-byte pages give 3.
    std::vector<unsigned char> resident((size + page - 1) / page);
    ::mincore(map, size, resident.data());
    ::munmap(map, size);
    size_t count = 0;
    // mincore sets the lowest bit of a page's byte when that page is resident.
    for (unsigned char r : resident)
        count += r & 1;
    return {count, resident.size()};
}

TEST(ArchiveReaderCache, DropsTheFilesCachedPagesBeforeReadingIt)
{
    TempWinePrefix prefix;
    // The 16 MiB of random bytes hardly compress, so the archive is larger than 16 MiB.
    prefix.writeFile(QStringLiteral("C:\\data\\noise.dbf"), randomBytes(16 << 20, 9));
    const auto writer = CreateArchiveWriter(CLSID_CFormat7z);
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
    writer->SaveArchive(QStringLiteral("C:\\backup.7z"));
    const QByteArray archive = prefix.hostPath(QStringLiteral("C:\\backup.7z"));
    const QByteArray whole = readHostFile(archive); // every page in the cache now
    ASSERT_GT(whole.size(), 16 << 20);
    const auto [warm, pages] = residentPages(archive);
    // The check means nothing unless every page was cached beforehand.
    if (warm < pages)
        GTEST_SKIP() << "this file system does not keep the file's pages cached (" << warm << " of " << pages << ")";

    // Opening reads the headers at both ends only: the packed data in between stays
    // uncached, unless the reader left the warm pages in place.
    const auto reader = OpenArchiveReader(archive, QStringLiteral("C:\\backup.7z"));
    const auto [resident, all] = residentPages(archive);
    // Fewer than a quarter of the pages may stay cached, so the packed data in between must have
    // been dropped.
    EXPECT_LT(resident, all / 4) << resident << " of " << all << " pages still cached";
    ASSERT_EQ(reader->Items().size(), 1u);
    EXPECT_EQ(reader->Test(), std::nullopt);
}

// ---- extraction ----

TEST_F(ArchiveReader, ExtractsTheItemsBytesAsStored)
{
    const auto reader = OpenArchiveReader(archive, QStringLiteral("C:\\backup.7z"));
    ASSERT_EQ(reader->Items().size(), 2u);
    FolderTarget folder(prefix.root() + "/out");
    RecordingTarget target([&](const ArchiveEntry& e) { return folder.open(e); });
    reader->Extract({1, 0, 1}, target); // any order, repeats once
    // Each item is opened once, in archive order, whatever order the indices were given in.
    EXPECT_EQ(target.opened, (QStringList{QStringLiteral("data/noise.dbf"), QStringLiteral("data/table.dbf")}));
    EXPECT_EQ(target.finished, (std::map<QString, QString>{{QStringLiteral("data/noise.dbf"), QStringLiteral("ok")},
                                                           {QStringLiteral("data/table.dbf"), QStringLiteral("ok")}}));
    EXPECT_EQ(sizeAndHash(readHostFile(prefix.root() + "/out/noise.dbf")), sizeAndHash(noise));
    EXPECT_EQ(sizeAndHash(readHostFile(prefix.root() + "/out/table.dbf")), sizeAndHash(table));
}

TEST_F(ArchiveReader, ExtractsOnlyTheChosenAndSkipsWhatTheTargetDeclines)
{
    const auto reader = OpenArchiveReader(archive, QStringLiteral("C:\\backup.7z"));
    FolderTarget folder(prefix.root() + "/out");
    {
        RecordingTarget target([&](const ArchiveEntry& e) { return folder.open(e); });
        reader->Extract({1}, target);
        // Only the chosen item is opened and written.
        EXPECT_EQ(target.opened, QStringList{QStringLiteral("data/table.dbf")});
        EXPECT_EQ(sizeAndHash(readHostFile(prefix.root() + "/out/table.dbf")), sizeAndHash(table));
    }
    {
        RecordingTarget target([&](const ArchiveEntry& e) { return e.index == 0 ? -1 : folder.open(e); });
        reader->Extract({0, 1}, target);
        // An item declined with -1 gets no finish entry at all.
        EXPECT_EQ(target.finished, (std::map<QString, QString>{{QStringLiteral("data/table.dbf"), QStringLiteral("ok")}}));
    }
    {
        RecordingTarget target([&](const ArchiveEntry& e) { return folder.open(e); });
        // Index 2 is outside the two items, so an exception is thrown before any item is opened.
        EXPECT_THROW(reader->Extract({2}, target), Exception);
        EXPECT_TRUE(target.opened.isEmpty());
    }
}

TEST_F(ArchiveReader, ACrcErrorFailsOnlyTheDamagedItem)
{
    // The same flip as in the damage table, inside noise.dbf's packed bytes.
    const QByteArray path = damagedCopy(QStringLiteral("damaged.7z"), [](int fd) { flipByte(fd, 32 + 1000); });
    const auto reader = OpenArchiveReader(path, QStringLiteral("C:\\damaged.7z"));
    FolderTarget folder(prefix.root() + "/out");
    RecordingTarget target([&](const ArchiveEntry& e) { return folder.open(e); });
    reader->Extract({0, 1}, target);
    // Only the damaged item fails. table.dbf, which comes later in the same solid block, is still
    // extracted intact.
    EXPECT_EQ(target.finished,
              (std::map<QString, QString>{{QStringLiteral("data/noise.dbf"), QStringLiteral("CRC error")},
                                          {QStringLiteral("data/table.dbf"), QStringLiteral("ok")}}));
    EXPECT_EQ(sizeAndHash(readHostFile(prefix.root() + "/out/table.dbf")), sizeAndHash(table));
}

TEST_F(ArchiveReader, AWriteErrorFailsItsItemAndTheNextIsStillExtracted)
{
    // Every write to /dev/full fails with ENOSPC, so item 0 cannot be written.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const auto reader = OpenArchiveReader(archive, QStringLiteral("C:\\backup.7z"));
    FolderTarget folder(prefix.root() + "/out");
    RecordingTarget target([&](const ArchiveEntry& e) { return e.index == 0 ? full : folder.open(e); });
    reader->Extract({0, 1}, target);
    ::close(full);
    // This confirms that index 0, the item given /dev/full, is noise.dbf.
    ASSERT_EQ(reader->Items()[0].path, u"data/noise.dbf");
    // The write failure is reported as the system's text for ENOSPC and is confined to its own
    // item.
    EXPECT_EQ(target.finished,
              (std::map<QString, QString>{{QStringLiteral("data/noise.dbf"), QStringLiteral("No space left on device")},
                                          {QStringLiteral("data/table.dbf"), QStringLiteral("ok")}}));
    EXPECT_EQ(sizeAndHash(readHostFile(prefix.root() + "/out/table.dbf")), sizeAndHash(table));
}

} // namespace
