// Saving the batch through the real engine and reading the archive back with 7z and
// bsdtar.
#include "platform/sevenzip/SevenZip.h"
#include "platform/sevenzip/engine/Guid.h"
#include "platform/sevenzip/engine/ResultCodes.h"
#include "platform/sysutils/SysUtils.h"
#include "support/ArchiveTestKit.h"
#include <QFile>
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testkit;

namespace {

// Runs batches gathered by AddMatchingFiles through the writer from CreateArchiveWriter, then
// reads each archive back with outside tools (listing, `7z t`, bsdtar, extraction) and compares
// paths, sizes, times, attributes and contents with the batch. Each fixture owns a fresh
// TempWinePrefix, whose C: paths map to host paths under it. Failing saves go through saveError,
// which turns the save's failure into its message text. SevenZipFailingSave's TearDown checks,
// after every test, that the earlier archive and the folder's entries are unchanged.
// kUnknownFormat is a format id the engine has no class for.
constexpr GUID kUnknownFormat{0x12345678, 0x9ABC, 0xDEF0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}};

// Sets the access and the modification time (times[0], times[1]) to one value. A failing ASSERT
// here ends only this helper, not the calling test.
void setModificationTime(const QByteArray& path, time_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
}

// A duplicate path keeps the last item, so a duplicate shows up as a smaller map than the
// archive's item count.
std::map<QString, ArchiveItem> itemsByPath(const QByteArray& archive)
{
    std::map<QString, ArchiveItem> byPath;
    for (const ArchiveItem& item : listArchive(archive))
        byPath[item.value(QStringLiteral("Path"))] = item;
    return byPath;
}

class SevenZipWriter : public ::testing::Test {
protected:
    TempWinePrefix prefix;
    std::shared_ptr<I7zOutArchive> writer = CreateArchiveWriter(CLSID_CFormat7z);
};

TEST_F(SevenZipWriter, StoresPathsPropertiesAndContentsOfEveryItem)
{
    // The 0444 mode is stored as the read-only attribute ("RA -r--r--r--"). 7z keeps 100 ns ticks,
    // so 1614834367 s + 123456789 ns becomes 2021-03-04 05:06:07.1234567, with the last two digits
    // dropped. 999999900 ns is exactly 9999999 ticks, which checks that 23:59:59 is not rounded
    // into the next second and year.
    const QByteArray table = prefix.writeFile(QStringLiteral("C:\\lumo\\a.dbf"), "table a");
    const QByteArray company = prefix.writeFile(QStringLiteral("C:\\lumo\\firma3\\b.dbf"), QByteArray(300000, 'b'));
    const QByteArray invoice = prefix.writeFile(QStringLiteral("C:\\lumo\\firma3\\nfe\\n.xml"), "<nfe/>");
    const QByteArray empty = prefix.writeFile(QStringLiteral("C:\\lumo\\firma3\\nfe\\empty.xml"), "");
    ASSERT_EQ(::chmod(invoice.constData(), 0444), 0);
    setModificationTime(table, 1614834367, 123456789);
    setModificationTime(invoice, 946684799, 999999900);

    // Four items means none of the calls went into subfolders: from C:\lumo only a.dbf, from
    // firma3 only b.dbf, and from nfe the two .xml files. With descent, b.dbf and the .xml files
    // would be counted again.
    writer->AddMatchingFiles(QStringLiteral("C:\\lumo"), QStringLiteral("lumo"), QStringLiteral("*.dbf"), false);
    writer->AddMatchingFiles(QStringLiteral("C:\\lumo\\firma3"), QStringLiteral("lumo\\firma3"),
                             QStringLiteral("*.dbf"), false);
    writer->AddMatchingFiles(QStringLiteral("C:\\lumo\\firma3\\nfe"), QStringLiteral("lumo\\firma3\\nfe"),
                             QStringLiteral("*.xml"), false);
    ASSERT_EQ(writer->Batch().size(), 4u);
    // The count of /proc/self/fd entries, taken before and after the save, catches a source or
    // archive descriptor that the save leaves open.
    const qsizetype openFiles = directoryEntries("/proc/self/fd").size();
    writer->SaveArchive(QStringLiteral("C:\\lumo\\firma3\\backup.7z"));
    EXPECT_EQ(directoryEntries("/proc/self/fd").size(), openFiles) << "a descriptor outlived the save";
    const QByteArray archive = prefix.hostPath(QStringLiteral("C:\\lumo\\firma3\\backup.7z"));

    const auto stored = itemsByPath(archive);
    ASSERT_EQ(stored.size(), 4u);
    // The batch gives Windows paths and the listing gives "/" paths, so each batch path is turned
    // into the listing's form before it is looked up.
    for (const BatchItem& item : writer->Batch()) {
        QString path = item.archivePath();
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        SCOPED_TRACE(path.toStdString());
        ASSERT_EQ(stored.count(path), 1u);
        const ArchiveItem& got = stored.at(path);
        EXPECT_EQ(got.value(QStringLiteral("Size")), QString::number(item.size));
        EXPECT_EQ(got.value(QStringLiteral("Modified")), sevenZipTimeText(item.lastWriteTime));
        EXPECT_EQ(got.value(QStringLiteral("Created")), sevenZipTimeText(item.creationTime));
        // A creation time of zero would let the "Created" check pass on two empty values.
        EXPECT_NE(item.creationTime, 0u);
    }
    EXPECT_EQ(stored.at(QStringLiteral("lumo/a.dbf")).value(QStringLiteral("Modified")),
              u"2021-03-04 05:06:07.1234567");
    EXPECT_EQ(stored.at(QStringLiteral("lumo/a.dbf")).value(QStringLiteral("Attributes")), u"A -rw-r--r--");
    EXPECT_EQ(stored.at(QStringLiteral("lumo/firma3/nfe/n.xml")).value(QStringLiteral("Modified")),
              u"1999-12-31 23:59:59.9999999");
    EXPECT_EQ(stored.at(QStringLiteral("lumo/firma3/nfe/n.xml")).value(QStringLiteral("Attributes")),
              u"RA -r--r--r--");

    const ProcessResult test = testArchive(archive);
    EXPECT_TRUE(test.succeeded()) << test.describe().toStdString();
    const ProcessResult bsdtar = bsdtarList(archive);
    EXPECT_TRUE(bsdtar.succeeded()) << bsdtar.describe().toStdString();
    // Sorting makes the check independent of the order bsdtar lists entries in.
    QList<QByteArray> bsdtarNames = bsdtar.standardOutput.trimmed().split('\n');
    std::sort(bsdtarNames.begin(), bsdtarNames.end());
    EXPECT_EQ(bsdtarNames, (QList<QByteArray>{"lumo/a.dbf", "lumo/firma3/b.dbf", "lumo/firma3/nfe/empty.xml",
                                               "lumo/firma3/nfe/n.xml"}));

    const QByteArray out = prefix.root() + "/extracted";
    ASSERT_TRUE(extractArchive(archive, out).succeeded());
    EXPECT_EQ(readHostFile(out + "/lumo/a.dbf"), "table a");
    // Comparing size and hash keeps a 300000-byte mismatch out of the failure text.
    EXPECT_EQ(sizeAndHash(readHostFile(out + "/lumo/firma3/b.dbf")), sizeAndHash(QByteArray(300000, 'b')));
    EXPECT_EQ(readHostFile(out + "/lumo/firma3/nfe/n.xml"), "<nfe/>");
    EXPECT_EQ(readHostFile(out + "/lumo/firma3/nfe/empty.xml"), "");
    struct stat status;
    ASSERT_EQ(::stat((out + "/lumo/firma3/nfe/n.xml").constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u) << "the mode comes back from the attributes";
    EXPECT_EQ(status.st_mtim.tv_sec, 946684799);
    (void)company;
    (void)empty;
}

// Contents are read at the save; attributes and times are those of the listing. A
// change between listing and opening is no change while the file was read.
TEST_F(SevenZipWriter, StoresTheContentsAFileHasAtTheSave)
{
    // The file is listed with "old" and a set time, then rewritten before the save. The archive
    // must hold the new contents with the listed time: 1000000000 s is 2001-09-09 01:46:40.
    const QByteArray file = prefix.writeFile(QStringLiteral("C:\\data\\a.dbf"), "old");
    setModificationTime(file, 1000000000, 0);
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
    writeHostFile(file, "grown since the listing");
    writer->SaveArchive(QStringLiteral("C:\\backup.7z"));
    // The rewrite ended before the save opened the file, so it is not counted as a change during
    // the read.
    EXPECT_EQ(writer->SourcesChangedWhileRead(), QStringList{}) << "changed before it was opened, not while read";

    const QByteArray archive = prefix.hostPath(QStringLiteral("C:\\backup.7z"));
    const std::vector<ArchiveItem> items = listArchive(archive);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].value(QStringLiteral("Modified")), u"2001-09-09 01:46:40.0000000");
    const QByteArray out = prefix.root() + "/extracted";
    ASSERT_TRUE(extractArchive(archive, out).succeeded());
    EXPECT_EQ(readHostFile(out + "/data/a.dbf"), "grown since the listing");
}

TEST_F(SevenZipWriter, AnEmptyBatchGivesAValidArchive)
{
    // C:\nowhere does not exist, so the batch is empty. C:\out exists, so only the writing of an
    // empty archive is tested.
    prefix.makeDirectory(QStringLiteral("C:\\out"));
    writer->AddMatchingFiles(QStringLiteral("C:\\nowhere"), QStringLiteral("x"), QStringLiteral("*.dbf"), false);
    writer->SaveArchive(QStringLiteral("C:\\out\\empty.7z"));
    const QByteArray archive = prefix.hostPath(QStringLiteral("C:\\out\\empty.7z"));
    EXPECT_TRUE(listArchive(archive).empty());
    const ProcessResult test = testArchive(archive);
    EXPECT_TRUE(test.succeeded()) << test.describe().toStdString();
    const ProcessResult bsdtar = bsdtarList(archive);
    EXPECT_TRUE(bsdtar.succeeded()) << bsdtar.describe().toStdString();
    EXPECT_TRUE(bsdtar.standardOutput.isEmpty());
}

// The archive holds a company's data: owner-only, also when it replaces an earlier one,
// and nothing but the archive is left beside it.
TEST_F(SevenZipWriter, ReplacesAnEarlierArchiveWithAnOwnerOnlyFile)
{
    // The earlier archive starts as 0644, and the save must end with 0600 on it.
    prefix.writeFile(QStringLiteral("C:\\data\\a.dbf"), "new contents");
    const QByteArray archive = prefix.writeFile(QStringLiteral("C:\\data\\backup.7z"), "an earlier archive");
    ASSERT_EQ(::chmod(archive.constData(), 0644), 0);
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
    // The path differs only in case. The folder listing below shows that the save replaced the
    // existing file and made no second file and left no temporary file.
    writer->SaveArchive(QStringLiteral("C:\\DATA\\Backup.7z")); // Windows names: any case finds the file

    struct stat status;
    ASSERT_EQ(::stat(archive.constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_TRUE(testArchive(archive).succeeded());
    EXPECT_EQ(directoryEntries(prefix.hostPath(QStringLiteral("C:\\data"))),
              (QList<QByteArray>{"a.dbf", "backup.7z"}));
}

// A "\" inside a file's own name and bytes that are not UTF-8 are stored as `7z a`
// stores them, and `7z x` gives the same names back.
TEST_F(SevenZipWriter, StoresUnusualFileNamesAsSevenZipDoes)
{
    const QByteArray folder = prefix.makeDirectory(QStringLiteral("C:\\data"));
    // The three names are a "\" inside one name, a byte sequence that is not UTF-8, and valid
    // UTF-8.
    const QList<QByteArray> names = {"back\\slash.dat", "caf\xe9.dat", "ol\xc3\xa1.dat"};
    for (const QByteArray& name : names)
        writeHostFile(folder + '/' + name, "contents of " + name);
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dat"), false);
    ASSERT_EQ(writer->Batch().size(), names.size());
    writer->SaveArchive(QStringLiteral("C:\\ours.7z"));

    // A reference archive made by `7z a` from the same folder. It also stores the folder "data",
    // so entries whose attributes start with 'D' are dropped before comparing.
    const ProcessResult reference = runProgram(
        QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("reference.7z"), QStringLiteral("data")}, 60000,
        prefix.driveC());
    ASSERT_TRUE(reference.succeeded()) << reference.describe().toStdString();
    QStringList referencePaths;
    for (const ArchiveItem& item : listArchive(prefix.driveC() + "/reference.7z"))
        if (!item.value(QStringLiteral("Attributes")).startsWith(QLatin1Char('D')))
            referencePaths.append(item.value(QStringLiteral("Path")));
    const QStringList ourPaths = archivePaths(prefix.driveC() + "/ours.7z");
    // Only the reference is sorted here, so this comparison relies on archivePaths returning its
    // paths in sorted order.
    referencePaths.sort();
    EXPECT_EQ(ourPaths, referencePaths);
    EXPECT_EQ(ourPaths.size(), names.size());

    const QByteArray out = prefix.root() + "/extracted";
    ASSERT_TRUE(extractArchive(prefix.driveC() + "/ours.7z", out).succeeded());
    QList<QByteArray> sortedNames = names;
    std::sort(sortedNames.begin(), sortedNames.end());
    // Names are compared as bytes against the sorted originals, so extraction must give every byte
    // of each name back.
    EXPECT_EQ(directoryEntries(out + "/data"), sortedNames);
    for (const QByteArray& name : names)
        EXPECT_EQ(readHostFile(out + "/data/" + name), "contents of " + name);
}

TEST_F(SevenZipWriter, ReportsAnArchiveThatCannotBeCreated)
{
    // A folder named taken.7z. Along with a missing parent folder and an unmapped drive, it makes
    // three creation failures. Each message is "Cannot create file" with the Windows name quoted,
    // followed by the system's text.
    prefix.makeDirectory(QStringLiteral("C:\\out\\taken.7z"));
    const struct {
        QString fileName;
        QString error;
    } cases[] = {
        {QStringLiteral("C:\\missing\\backup.7z"),
         QStringLiteral("Cannot create file \"C:\\missing\\backup.7z\". No such file or directory")},
        {QStringLiteral("Q:\\backup.7z"),
         QStringLiteral("Cannot create file \"Q:\\backup.7z\". No such file or directory")},
        {QStringLiteral("C:\\out\\taken.7z"),
         QStringLiteral("Cannot create file \"C:\\out\\taken.7z\". Is a directory")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fileName.toStdString());
        EXPECT_EQ(saveError(*writer, row.fileName), row.error);
    }
    // After all three failures C:\out holds only the folder, so no failed attempt left a temporary
    // file behind.
    EXPECT_EQ(directoryEntries(prefix.hostPath(QStringLiteral("C:\\out"))), QList<QByteArray>{"taken.7z"});
}

// Every failing save leaves an earlier archive as it was and no temporary file.
class SevenZipFailingSave : public ::testing::Test, protected EarlierArchive {
protected:
    // EarlierArchive writes a.dbf, b.dbf and backup.7z. SetUp requires the writer's batch to hold
    // the two .dbf files already.
    SevenZipFailingSave() : EarlierArchive({{QStringLiteral("a.dbf"), "a"}, {QStringLiteral("b.dbf"), "b"}}) {}
    void SetUp() override { ASSERT_EQ(writer->Batch().size(), 2u); }
    // Runs after every test of this fixture. Tests that add or delete files update expectedEntries
    // first.
    void TearDown() override
    {
        EXPECT_EQ(sizeAndHash(readHostFile(archive)), sizeAndHash("the earlier archive"));
        EXPECT_EQ(directoryEntries(prefix.hostPath(QStringLiteral("C:\\data"))), expectedEntries);
    }
    QList<QByteArray> expectedEntries{"a.dbf", "b.dbf", "backup.7z"};
};

TEST_F(SevenZipFailingSave, NamesASourceFileThatCannotBeOpened)
{
    // b.dbf is in the batch but is gone at the save, so opening it fails. The message names its
    // Windows path.
    ASSERT_EQ(::unlink(prefix.hostPath(QStringLiteral("C:\\data\\b.dbf")).constData()), 0);
    expectedEntries.removeOne("b.dbf");
    EXPECT_EQ(saveError(*writer, QStringLiteral("C:\\data\\backup.7z")),
              u"Cannot open file \"C:\\data\\b.dbf\". No such file or directory");
}

TEST_F(SevenZipFailingSave, ReportsAnEngineObjectThatCannotBeCreated)
{
    // The failure comes from creating the engine's object, before any file is touched. The
    // expected text is whatever ResultCodeMessage gives for that code.
    const std::shared_ptr<I7zOutArchive> unknownFormat = CreateArchiveWriter(kUnknownFormat);
    unknownFormat->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"),
                                    false);
    constexpr uint32_t kClassNotAvailable = 0x80040111; // CreateObject's answer for a class it lacks
    EXPECT_EQ(saveError(*unknownFormat, QStringLiteral("C:\\data\\backup.7z")),
              sevenzip::engine::ResultCodeMessage(static_cast<sevenzip::engine::HRESULT>(kClassNotAvailable)));
}

// The engine's write fails midway (the file size limit stands in for a full disk).
TEST_F(SevenZipFailingSave, ReportsAWriteThatFailsMidway)
{
    // The rand() suffix varies c.dbf's contents between runs. d.dbf is 1 MiB of random bytes that
    // compression cannot bring under the 64 KiB limit, so the write must pass the limit.
    prefix.writeFile(QStringLiteral("C:\\data\\c.dbf"), QByteArray(4 << 20, 'c').append(QByteArray::number(rand())));
    QByteArray noise(1 << 20, '\0');
    for (char& byte : noise)
        byte = char(rand());
    prefix.writeFile(QStringLiteral("C:\\data\\d.dbf"), noise);
    expectedEntries = {"a.dbf", "b.dbf", "backup.7z", "c.dbf", "d.dbf"};
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("[cd].dbf;c.dbf;d.dbf"),
                             false);

    // With SIGXFSZ ignored, passing the limit makes the write fail with EFBIG instead of ending
    // the test process. Only the soft limit is lowered, so the earlier one can be set back.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    limit.rlim_cur = 64 << 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const QString error = saveError(*writer, QStringLiteral("C:\\data\\backup.7z"));
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(error, u"File too large");
}

// A FIFO is never waited on: the save runs on another thread, and should it hang on
// the FIFO after all, opening the FIFO's other end releases it.
QString saveErrorWithFifo(I7zOutArchive& writer, const QString& fileName, const QByteArray& fifo)
{
    // The save runs on its own thread so that this thread can still act if the save blocks.
    auto save = std::async(std::launch::async, [&] { return saveError(writer, fileName); });
    if (save.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // A writer opened with O_NONBLOCK releases a reader blocked in opening the FIFO. Without
        // such a reader the open fails, and close then gets -1.
        ADD_FAILURE() << "the save waits on the FIFO";
        ::close(::open(fifo.constData(), O_WRONLY | O_NONBLOCK));
    }
    // get() waits for the save even after a timeout, so a save that stays blocked still holds the
    // test here.
    return save.get();
}

TEST_F(SevenZipWriter, SkipsAFifoAmongTheFiles)
{
    // pipe.dbf matches *.dbf, so the listing meets the FIFO. The save must succeed, shown by "(no
    // error)", and store only a.dbf.
    prefix.writeFile(QStringLiteral("C:\\data\\a.dbf"), "a");
    const QByteArray fifo = prefix.hostPath(QStringLiteral("C:\\data\\pipe.dbf"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
    EXPECT_EQ(saveErrorWithFifo(*writer, QStringLiteral("C:\\data\\backup.7z"), fifo), u"(no error)");
    std::vector<ArchiveItem> items = listArchive(prefix.hostPath(QStringLiteral("C:\\data\\backup.7z")));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].value(QStringLiteral("Path")), u"data/a.dbf");
}

TEST_F(SevenZipFailingSave, RefusesAFifoThatReplacedAFileSinceTheListing)
{
    // b.dbf was a regular file at the listing and is now a FIFO with the same name. TearDown's
    // expected entries still hold "b.dbf".
    const QByteArray file = prefix.hostPath(QStringLiteral("C:\\data\\b.dbf"));
    ASSERT_EQ(::unlink(file.constData()), 0);
    ASSERT_EQ(::mkfifo(file.constData(), 0644), 0);
    // The open is refused with EINVAL, so the save fails instead of waiting for a writer on the
    // FIFO.
    EXPECT_EQ(saveErrorWithFifo(*writer, QStringLiteral("C:\\data\\backup.7z"), file),
              u"Cannot open file \"C:\\data\\b.dbf\". Invalid argument");
}

} // namespace
