// A file of 4 GiB or more goes into the archive whole (slow: the engine reads all of it).
#include "platform/sevenzip/SevenZip.h"
#include "support/ArchiveTestKit.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

using namespace testkit;

namespace {

TEST(SevenZipLargeFile, ArchivesASparseFileBeyondFourGibibytesWhole)
{
    TempWinePrefix prefix;
    // Four GiB plus 4097 bytes, 4294971393, lies past what 32 bits can hold; writing the 3 bytes
    // of "end" at kSize - 3 makes the file exactly kSize long, with a hole between "start" and
    // "end" that takes little disk.
    constexpr off_t kSize = (off_t(4) << 30) + 4097;
    const QByteArray path = prefix.hostPath(QStringLiteral("C:\\data\\huge.dbf"));
    writeHostFile(path, "start");
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "end", 3, kSize - 3), 3);
    ::close(fd);

    const std::shared_ptr<I7zOutArchive> writer = CreateArchiveWriter(CLSID_CFormat7z);
    writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
    ASSERT_EQ(writer->Batch().size(), 1u);
    // The batch must hold the full 64-bit size; a size cut to 32 bits would read 4097 here.
    EXPECT_EQ(writer->Batch()[0].size, uint64_t(kSize));
    writer->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));

    const QByteArray archive = prefix.hostPath(QStringLiteral("C:\\data\\backup.7z"));
    const std::vector<ArchiveItem> items = listArchive(archive);
    ASSERT_EQ(items.size(), 1u);
    // The listing gives the size as decimal text, so it is compared with "4294971393".
    EXPECT_EQ(items[0].value(QStringLiteral("Size")), QString::number(kSize));
    const ProcessResult test = testArchive(archive);
    EXPECT_TRUE(test.succeeded()) << test.describe().toStdString();
}

} // namespace
