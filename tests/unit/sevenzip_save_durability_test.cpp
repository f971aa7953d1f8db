// What the save proves is what the disk holds, and a write that the file size limit
// stops fails the save with the archive named instead of ending the program.
#include "platform/sevenzip/SevenZip.h"
#include "platform/sysutils/SysUtils.h"
#include "support/ArchiveTestKit.h"
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testkit;

namespace {

// Pages of the file in fd that the page cache holds, -1 where it cannot tell.
long residentPages(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0 || status.st_size == 0)
        return -1;
    const size_t size = size_t(status.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED)
        return -1;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages((size + size_t(pageSize) - 1) / size_t(pageSize));
    long resident = -1;
    if (::mincore(mapped, size, pages.data()) == 0) {
        resident = 0;
        for (unsigned char page : pages)
            resident += page & 1;
    }
    ::munmap(mapped, size);
    return resident;
}

bool inMemoryFileSystem(const QByteArray& path)
{
    struct statfs status;
    return ::statfs(path.constData(), &status) == 0
           && (status.f_type == TMPFS_MAGIC || status.f_type == RAMFS_MAGIC);
}

class SevenZipDurability : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = prefix.makeDirectory(QStringLiteral("C:\\data"));
        prefix.writeFile(QStringLiteral("C:\\data\\noise.dbf"), randomBytes(300000, 3));
        prefix.writeFile(QStringLiteral("C:\\data\\table.dbf"), QByteArray(100000, 't'));
        archive = prefix.writeFile(QStringLiteral("C:\\data\\backup.7z"), "the earlier archive");
        writer->AddMatchingFiles(QStringLiteral("C:\\data"), QStringLiteral("data"), QStringLiteral("*.dbf"), false);
        ASSERT_EQ(writer->Batch().size(), 2u);
    }

    TempWinePrefix prefix;
    std::shared_ptr<I7zOutArchive> writer = CreateArchiveWriter(CLSID_CFormat7z);
    QByteArray directory;
    QByteArray archive;
};

// The check must not prove the pages the engine just wrote: when it starts, none of the
// new archive is in the page cache, so every byte it reads comes from the disk.
TEST_F(SevenZipDurability, TheCheckReadsTheArchiveFromTheDisk)
{
    if (inMemoryFileSystem(directory))
        GTEST_SKIP() << "the temporary folder is in memory: its pages are its storage";
    long resident = -2;
    {
        const ScopedBeforeCheck hook([&](int fd) { resident = residentPages(fd); });
        writer->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));
    }
    EXPECT_EQ(resident, 0) << "pages of the new archive were still cached when the check began";
    EXPECT_TRUE(testArchive(archive).succeeded());
    EXPECT_TRUE(writer->DirectoryNotFlushed().isEmpty());
}

// Under a file size limit smaller than the archive the engine's write fails with EFBIG:
// the save raises the system's words for it (the dialog's text), a stderr line names the
// archive, the earlier archive stays and no temporary does, and SIGXFSZ has its default
// action again afterwards. Run in a child process, which the limit and the redirected
// stderr concern alone.
TEST_F(SevenZipDurability, AFileSizeLimitFailsTheSaveAndNamesTheArchive)
{
    const QByteArray errors = directory + "/stderr.txt";
    const QByteArray message = directory + "/message.txt";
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
    EXPECT_EQ(readHostFile(archive), "the earlier archive");
    EXPECT_EQ(directoryEntries(directory),
              (QList<QByteArray>{"backup.7z", "message.txt", "noise.dbf", "stderr.txt", "table.dbf"}));
}

// The signal reaches the program during a save without ending it; a handler of the
// program's own is left alone.
TEST_F(SevenZipDurability, TheFileSizeSignalIsIgnoredOnlyDuringTheSave)
{
    struct sigaction during {};
    {
        const ScopedBeforeCheck hook([&](int) {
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
        const ScopedBeforeCheck hook([&](int) { ::raise(SIGXFSZ); });
        writer->SaveArchive(QStringLiteral("C:\\data\\backup.7z"));
    }
    ::sigaction(SIGXFSZ, nullptr, &after);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(caught.load(), 1);
    EXPECT_EQ(after.sa_handler, own.sa_handler);
}

} // namespace
