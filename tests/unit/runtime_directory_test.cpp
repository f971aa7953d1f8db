/*
 * Tests how a TRuntimeDirectory settles XDG_RUNTIME_DIR for Qt while it lives, each test pointing
 * TMPDIR at a fresh temporary directory. If the variable is unset or empty, it takes Qt's own
 * fallback, TMPDIR/runtime-<user>, as a private directory that outlives it, and unsets the
 * variable again at the end. If the variable is set, it is left as it is. If the fallback already
 * exists but is not a private directory of this user, it makes a private directory of its own and
 * removes it with its contents at the end. askQt then checks that Qt resolves the location without
 * logging anything.
 */
#include "platform/vcl/RuntimeDirectory.h"
#include "support/ArchiveTestKit.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace {

using testkit::ScopedEnv;
using Vcl::TRuntimeDirectory;

QByteArray userName()
{
    // getpwuid returns null for a uid with no passwd entry, so the name falls back to the uid's
    // number.
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QByteArray(entry->pw_name) : QByteArray::number(::geteuid());
}

struct Entry {
    bool exists = false;
    bool directory = false;
    bool link = false;
    uid_t owner = 0;
    mode_t mode = 0;
};

Entry entryAt(const QByteArray& path)
{
    struct stat status {};
    // lstat does not follow links, so a symlink reports as a link and not as its target; a failed
    // call returns a default Entry with exists false.
    if (::lstat(path.constData(), &status) != 0)
        return {};
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file type,
    // so a directory made with 0700 reads as 0700 rather than 040700.
    return {true, S_ISDIR(status.st_mode), S_ISLNK(status.st_mode), status.st_uid, mode_t(status.st_mode & 07777)};
}

// What Qt says while it finds its runtime directory, and where.
struct QtAnswer {
    QString location;
    QStringList messages;
};

// It is set only for the length of askQt, which is also the only time collect is installed to
// dereference it.
QStringList* gMessages = nullptr;

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    gMessages->append(message);
}

QtAnswer askQt()
{
    QtAnswer answer;
    gMessages = &answer.messages;
    // The previous handler is put back straight after the lookup, so only messages logged while
    // resolving RuntimeLocation are collected.
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    answer.location = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qInstallMessageHandler(previous);
    gMessages = nullptr;
    return answer;
}

class RuntimeDirectory : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fTemp.isValid()); }

    QByteArray temp() const { return QFile::encodeName(fTemp.path()); }
    QByteArray qtFallback() const { return temp() + "/runtime-" + userName(); }

    QTemporaryDir fTemp;
    // It is declared after fTemp, so the directory already exists when TMPDIR names it; since
    // members are destroyed in reverse order, TMPDIR is restored before the directory is removed.
    ScopedEnv fTmpdir{"TMPDIR", QFile::encodeName(fTemp.path())};
};

TEST_F(RuntimeDirectory, UnsetOrEmptyGetsQtsOwnFallbackMadeOursAndQtSaysNothing)
{
    // Both an unset variable and an empty one must lead to the same fallback.
    for (const std::optional<QByteArray>& unset : {std::optional<QByteArray>(), std::optional<QByteArray>("")}) {
        const ScopedEnv runtime("XDG_RUNTIME_DIR", unset);
        {
            const TRuntimeDirectory directory;
            EXPECT_EQ(directory.Path(), qtFallback());
            EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), qtFallback());
            const Entry made = entryAt(qtFallback());
            EXPECT_TRUE(made.directory);
            EXPECT_EQ(made.owner, ::geteuid());
            EXPECT_EQ(made.mode, mode_t(0700));
            const QtAnswer qt = askQt();
            EXPECT_EQ(qt.location, QFile::decodeName(qtFallback()));
            EXPECT_EQ(qt.messages, QStringList());
        }
        // Kept, as Qt keeps it: the next run uses it again.
        EXPECT_TRUE(entryAt(qtFallback()).directory);
        // Destruction restores the variable's earlier, unset state.
        EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
    }
}

TEST_F(RuntimeDirectory, OneThatIsSetIsLeftAsItIs)
{
    for (const QByteArray& value : {QByteArray("/run/user/1000"), QByteArray("/nonexistent/runtime")}) {
        const ScopedEnv runtime("XDG_RUNTIME_DIR", value);
        {
            const TRuntimeDirectory directory;
            EXPECT_TRUE(directory.Path().isEmpty());
            EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), value);
        }
        EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), value);
        // When the variable is set, nothing is created at the fallback path.
        EXPECT_FALSE(entryAt(qtFallback()).exists);
    }
}

TEST_F(RuntimeDirectory, AFallbackThatIsNotOursAloneIsLeftAloneForAPrivateOneRemovedAtTheEnd)
{
    const QByteArray elsewhere = temp() + "/elsewhere";
    // A private directory of ours that serves as the symlink target.
    ASSERT_EQ(::mkdir(elsewhere.constData(), 0700), 0);
    struct Case {
        const char* name;
        bool needsRoot; // to make a directory another user's
        std::function<void(const QByteArray&)> make;
    };
    const Case cases[] = {
        {"open to others", false, [](const QByteArray& path) {
             ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
             ASSERT_EQ(::chmod(path.constData(), 0755), 0);
         }},
        {"a link to a directory of ours", false,
         [&](const QByteArray& path) { ASSERT_EQ(::symlink(elsewhere.constData(), path.constData()), 0); }},
        {"a file", false, [](const QByteArray& path) {
             QFile file(QFile::decodeName(path));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"another user's", true, [](const QByteArray& path) {
             ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
             ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
         }},
    };
    const ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The chown case needs root, so it is skipped when running as any other user.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        c.make(qtFallback());
        const Entry before = entryAt(qtFallback());
        QByteArray made;
        {
            const TRuntimeDirectory directory;
            made = directory.Path();
            EXPECT_TRUE(made.startsWith(temp() + "/backup-automatico-runtime-")) << made.constData();
            EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), made);
            const Entry entry = entryAt(made);
            EXPECT_TRUE(entry.directory);
            EXPECT_EQ(entry.owner, ::geteuid());
            EXPECT_EQ(entry.mode, mode_t(0700));
            EXPECT_EQ(askQt().messages, QStringList());
            // A file left inside checks that removal at the end covers contents as well as the
            // directory.
            QFile left(QFile::decodeName(made + "/left-by-qt"));
            EXPECT_TRUE(left.open(QIODevice::WriteOnly));
        }
        EXPECT_FALSE(entryAt(made).exists);
        const Entry after = entryAt(qtFallback());
        EXPECT_TRUE(after.exists && after.directory == before.directory && after.link == before.link
                    && after.owner == before.owner && after.mode == before.mode);
        // Each case creates its fallback entry anew, so the one left by the previous case is
        // removed: a directory recursively, while a link or a file is unlinked.
        if (after.directory && !after.link)
            QDir(QFile::decodeName(qtFallback())).removeRecursively();
        else
            ::unlink(qtFallback().constData());
    }
}

} // namespace
