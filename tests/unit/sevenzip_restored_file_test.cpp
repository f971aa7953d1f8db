// Files that restored items become: through a temporary, into place with their time and
// mode; a replaced file kept aside; never out of the target folder through a link.
#include "platform/sevenzip/RestoredFile.h"
#include "platform/sysutils/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sevenzip;

namespace {

// Fixed clock for set-aside names: it becomes the 20261213-021500 stamp checked below.
const QDateTime kNow(QDate(2026, 12, 13), QTime(2, 15, 0));
// 2025-01-01 00:00:00.1234567 UTC
constexpr uint64_t kStoredTime = 133801632001234567ULL;

QByteArray readAll(const QByteArray& path)
{
    QFile file(QString::fromUtf8(path));
    // A missing file reads as "<missing>", so a failed comparison shows why instead of matching
    // empty data.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QByteArray& path, const QByteArray& data)
{
    QFile file(QString::fromUtf8(path));
    // ASSERT_TRUE in a void helper returns from the helper only; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

void writeAll(int fd, const QByteArray& data)
{
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
}

QStringList entries(const QByteArray& dir)
{
    // Hidden and system entries are listed too, sorted by name, so a dot-named temporary left
    // behind makes the list differ.
    return QDir(QString::fromUtf8(dir)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                  QDir::Name);
}

// The parameter is passed as RestoreDirectory's last argument: true for named temporaries, false
// for unnamed ones, as the instantiation's labels say.
class RestoredFileTest : public ::testing::TestWithParam<bool> {
protected:
    QTemporaryDir fTemp;
    QByteArray root() const { return fTemp.path().toUtf8(); }
};

TEST_P(RestoredFileTest, CommittedFileHasItsDataTimeAndModeInDirectoriesMadeBelowTheBase)
{
    const QByteArray base = root() + "/restore";
    // The components "D", "data" and "lumo2" are made as directories below base; the string is the
    // name used in messages.
    RestoreDirectory directory(base, {"D", "data", "lumo2"}, QStringLiteral("restore/D/data/lumo2"), GetParam());
    {
        RestoredFile file(directory, "cinco.dbf", QStringLiteral("cinco.dbf"), ExistingFile::Keep);
        writeAll(file.fd(), "tabela");
        // No value means nothing was set aside: no file held that name.
        EXPECT_EQ(file.commit(kStoredTime, 0444, kNow), std::nullopt);
    }
    const QByteArray path = base + "/D/data/lumo2/cinco.dbf";
    EXPECT_EQ(readAll(path), "tabela");
    struct stat status;
    ASSERT_EQ(::stat(path.constData(), &status), 0);
    // Masking with 07777 keeps the permission and special bits and drops the file type.
    EXPECT_EQ(status.st_mode & 07777, 0444u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1735689600);
    // The stored fraction of 1234567 hundred-nanosecond ticks becomes 123456700 nanoseconds.
    EXPECT_EQ(status.st_mtim.tv_nsec, 123456700);
    // Only the committed name is left, with no temporary beside it.
    EXPECT_EQ(entries(base + "/D/data/lumo2"), QStringList{"cinco.dbf"});
}

TEST_P(RestoredFileTest, AFileThatIsNotCommittedLeavesNothing)
{
    // With no components the directory is the temporary root itself.
    RestoreDirectory directory(root(), {}, QStringLiteral("x"), GetParam());
    {
        RestoredFile file(directory, "notas.dbf", QStringLiteral("notas.dbf"), ExistingFile::SetAside);
        writeAll(file.fd(), "half a table");
    }
    // The file went out of scope without commit, so the root stays empty.
    EXPECT_EQ(entries(root()), QStringList{});
}

TEST_P(RestoredFileTest, AnExistingFileIsKeptOrSetAsideNeverLost)
{
    RestoreDirectory directory(root(), {}, QStringLiteral("x"), GetParam());
    writeFile(root() + "/notas.dbf", "old");
    try {
        // With Keep, an existing target makes construction throw; the message quotes the display
        // name, not the host path.
        RestoredFile file(directory, "notas.dbf", QStringLiteral("C:\\x\\notas.dbf"), ExistingFile::Keep);
        FAIL() << "an existing file was to be replaced";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, QStringLiteral("Cannot create file \"C:\\x\\notas.dbf\". File exists"));
    }
    EXPECT_EQ(readAll(root() + "/notas.dbf"), "old");

    // Both rounds share kNow, so the second set-aside name takes a "-2" suffix because the first
    // name is taken.
    for (const char* data : {"new", "newer"}) {
        RestoredFile file(directory, "notas.dbf", QStringLiteral("notas.dbf"), ExistingFile::SetAside);
        writeAll(file.fd(), data);
        const std::optional<QByteArray> aside = file.commit(kStoredTime, 0644, kNow);
        EXPECT_EQ(aside, QByteArray(data) == "new" ? "notas.dbf.20261213-021500.replaced"
                                                   : "notas.dbf.20261213-021500-2.replaced");
    }
    EXPECT_EQ(readAll(root() + "/notas.dbf"), "newer");
    EXPECT_EQ(readAll(root() + "/notas.dbf.20261213-021500.replaced"), "old");
    EXPECT_EQ(readAll(root() + "/notas.dbf.20261213-021500-2.replaced"), "new");
    // Three entries: the current file and two set-aside files, with no temporary among them.
    EXPECT_EQ(entries(root()).size(), 3);
}

TEST_P(RestoredFileTest, ARaceToTheNameIsLostByTheRestoreNotByTheFileThere)
{
    RestoreDirectory directory(root(), {}, QStringLiteral("x"), GetParam());
    RestoredFile file(directory, "notas.dbf", QStringLiteral("notas.dbf"), ExistingFile::Keep);
    writeAll(file.fd(), "restored");
    // The target appears after the RestoredFile was made, so commit under Keep must throw and
    // leave this file alone.
    writeFile(root() + "/notas.dbf", "made meanwhile");
    EXPECT_THROW(file.commit(kStoredTime, 0644, kNow), Exception);
    EXPECT_EQ(readAll(root() + "/notas.dbf"), "made meanwhile");
}

TEST_P(RestoredFileTest, NoLinkBelowTheBaseIsFollowed)
{
    const QByteArray outside = root() + "/outside";
    const QByteArray base = root() + "/restore";
    ASSERT_EQ(::mkdir(outside.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(base.constData(), 0755), 0);
    // base/C is a link that points outside the base.
    ASSERT_EQ(::symlink(outside.constData(), (base + "/C").constData()), 0);
    try {
        RestoreDirectory directory(base, {"C", "lumo"}, QStringLiteral("restore/C/lumo"), GetParam());
        FAIL() << "the link was followed";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.Message.startsWith(u"Cannot create directory \"restore/C/lumo\". A symbolic link"))
            << error.Message.toStdString();
    }
    EXPECT_EQ(entries(outside), QStringList{});

    // The base itself is the user's own path: a link there is followed.
    const QByteArray linkedBase = root() + "/via-link";
    ASSERT_EQ(::symlink(outside.constData(), linkedBase.constData()), 0);
    // Here the link is the base, so C is made inside the linked-to folder.
    RestoreDirectory directory(linkedBase, {"C"}, QStringLiteral("via-link/C"), GetParam());
    EXPECT_EQ(entries(outside), QStringList{"C"});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, RestoredFileTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

TEST(RestoredMode, StoredModeReadOnlyBitAndDefault)
{
    // The high 16 bits carry a Unix mode and the low bits Windows attributes; 0640 passes through
    // as stored.
    EXPECT_EQ(RestoredMode((0100640u << 16) | 0x8020u, true, 022), 0640u);
    EXPECT_EQ(RestoredMode((0104755u << 16) | 0x8020u, true, 022), 0755u); // no set-id bits from an archive
    EXPECT_EQ(RestoredMode((0100644u << 16) | 0x8021u, true, 022), 0444u); // read-only attribute wins
    EXPECT_EQ(RestoredMode(0x21u, true, 022), 0444u);                     // Windows bits only
    // With no Unix mode, the default 0666 masked by umask 027 gives 0640.
    EXPECT_EQ(RestoredMode(0x20u, true, 027), 0640u);
    // No attributes and false for the second argument still give 0644.
    EXPECT_EQ(RestoredMode(0, false, 022), 0644u);
}

} // namespace
