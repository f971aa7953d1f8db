// Collecting files into the writer's batch by directory and mask.
#include "platform/files/WinPath.h"
#include "platform/sevenzip/SevenZip.h"
#include "platform/sysutils/SysUtils.h"
#include "support/ArchiveTestKit.h"
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace testkit;

namespace {

class SevenZipMasks : public ::testing::Test {
protected:
    // A new writer is made on every call, so batches never carry over between calls. The names
    // come back in batch order and are not sorted, and the default folder "f" gives names such as
    // "f\\A.DBF".
    QStringList collect(const QString& directory, const QString& masks, bool recurse = false,
                        const QString& folder = QStringLiteral("f"))
    {
        const std::shared_ptr<I7zOutArchive> writer = CreateArchiveWriter(CLSID_CFormat7z);
        writer->AddMatchingFiles(directory, folder, masks, recurse);
        QStringList names;
        for (const BatchItem& item : writer->Batch())
            names.append(item.archivePath());
        return names;
    }

    // Each test gets its own prefix. Files are written into it by Windows path, and hostPath and
    // makeDirectory map such paths to host bytes.
    TempWinePrefix prefix;
};

TEST_F(SevenZipMasks, MatchesRunsOfAnyCharactersAndLettersInAnyCase)
{
    // Ten files are written, and the closing check that "*" takes all of them depends on that
    // count. The names cover a run at either end ("e.xdbf", "d.dbfx"), the bare text itself
    // ("dbf") and the mask word as a prefix or suffix ("RUKREL01.x", "xrukrel").
    for (const char* name : {"A.DBF", "b.dbf", "c.Dbf", "d.dbfx", "e.xdbf", "dbf", "rukrel", "RUKREL01.x", "xrukrel",
                             "SIUSER.DAT"})
        prefix.writeFile(QStringLiteral("C:\\lumo\\") + QLatin1String(name), "x");
    // Each found list is in sorted order, because the results are sorted before comparing. Sorting
    // is by code point, so upper case comes first: "f\\RUKREL01.x" precedes "f\\rukrel". The rows
    // show that a mask must match the whole name ("*.dbf" skips "d.dbfx", "rukrel*" skips
    // "xrukrel") and that "*" also matches an empty run ("*dbf*" takes "dbf").
    const struct {
        const char* mask;
        QStringList found;
    } cases[] = {
        {"*.dbf", {"f\\A.DBF", "f\\b.dbf", "f\\c.Dbf"}},
        {"*.DBF", {"f\\A.DBF", "f\\b.dbf", "f\\c.Dbf"}},
        {"rukrel*", {"f\\RUKREL01.x", "f\\rukrel"}},
        {"siuser.dat", {"f\\SIUSER.DAT"}},
        {"*dbf*", {"f\\A.DBF", "f\\b.dbf", "f\\c.Dbf", "f\\d.dbfx", "f\\dbf", "f\\e.xdbf"}},
        {"*.xml", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.mask);
        QStringList found = collect(QStringLiteral("C:\\lumo"), QLatin1String(row.mask));
        // Collection follows the order the file system lists entries in, so the names are sorted
        // to make the comparison independent of it.
        found.sort();
        EXPECT_EQ(found, row.found);
    }
    EXPECT_EQ(collect(QStringLiteral("C:\\lumo"), QStringLiteral("*")).size(), 10);
}

// Hidden and read-only files and links to files are taken; directories, links to
// directories, dangling links, FIFOs and sockets are not, nor what lies in
// subdirectories.
TEST_F(SevenZipMasks, TakesRegularFilesOnly)
{
    const QByteArray dir = prefix.makeDirectory(QStringLiteral("C:\\d"));
    writeHostFile(dir + "/.hidden.dbf", "h");
    writeHostFile(dir + "/readonly.dbf", "read only");
    // Read-only is set on the host file, and the collected item's attributes must report it.
    ASSERT_EQ(::chmod((dir + "/readonly.dbf").constData(), 0444), 0);
    // "old.dbf" is a directory whose name matches the mask, so it must be left out. Its inner file
    // must be left out too, since this collection does not recurse.
    writeHostFile(dir + "/old.dbf/inner.dbf", "i");
    writeHostFile(dir + "/sub/deep.dbf", "s");
    // Relative link targets resolve inside the directory itself, so "link.dbf" points at the
    // 9-byte "read only" file.
    ASSERT_EQ(::symlink("readonly.dbf", (dir + "/link.dbf").constData()), 0);
    ASSERT_EQ(::symlink("missing", (dir + "/dangling.dbf").constData()), 0);
    ASSERT_EQ(::symlink("old.dbf", (dir + "/dirlink.dbf").constData()), 0);
    ASSERT_EQ(::mkfifo((dir + "/pipe.dbf").constData(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = dir + "/socket.dbf";
    // sun_path needs room for the path plus a terminating zero. The zero-initialised address
    // supplies that zero, because the copy below leaves it out.
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    // Binding creates the socket's entry in the directory, which makes it a non-regular file that
    // the mask matches.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const std::shared_ptr<I7zOutArchive> writer = CreateArchiveWriter(CLSID_CFormat7z);
    writer->AddMatchingFiles(QStringLiteral("C:\\d"), QStringLiteral("f"), QStringLiteral("*.dbf"), false);
    ::close(sock);
    // The map orders items by name, so the check below does not depend on listing order.
    std::map<QString, BatchItem> byName;
    for (const BatchItem& item : writer->Batch())
        byName[item.name] = item;
    QStringList names;
    for (const auto& [name, item] : byName)
        names.append(name);
    EXPECT_EQ(names, (QStringList{".hidden.dbf", "link.dbf", "readonly.dbf"}));
    ASSERT_EQ(byName.size(), 3u);
    // The low byte holds the Windows attribute bits: 0x22 is archive (0x20) plus hidden (0x02),
    // and the 0x21 below is archive plus read-only (0x01).
    EXPECT_EQ(byName[".hidden.dbf"].attributes & 0xFF, 0x22u);
    EXPECT_EQ(byName["readonly.dbf"].attributes & 0xFF, 0x21u);
    // A size of 9 is the length of "read only", so the link was followed to its target.
    EXPECT_EQ(byName["link.dbf"].size, 9u);
    // The host path keeps the link's own name rather than its target's.
    EXPECT_TRUE(byName["link.dbf"].hostPath().bytes().endsWith("/link.dbf"));
}

// A missing directory adds nothing: companies without some of the plan's folders rely
// on it. One that is there but cannot be listed (a link loop, no permission, also met
// while recursing) is an error that names it with the system's reason.
TEST_F(SevenZipMasks, AMissingDirectoryAddsNothingOneThatCannotBeListedIsAnError)
{
    prefix.writeFile(QStringLiteral("C:\\file.dbf"), "not a directory");
    const QByteArray locked = prefix.makeDirectory(QStringLiteral("C:\\tree\\locked"));
    prefix.writeFile(QStringLiteral("C:\\tree\\locked\\a.dbf"), "a");
    prefix.writeFile(QStringLiteral("C:\\tree\\t.dbf"), "t");
    // With mode 0 the directory can be neither listed nor entered once permission checks apply.
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    // Only searchable: RDBF inside can be opened, but "rdbf" not looked up regardless of case.
    const QByteArray searchOnly = prefix.makeDirectory(QStringLiteral("C:\\ruk"));
    prefix.writeFile(QStringLiteral("C:\\ruk\\RDBF\\r.fr3"), "r");
    // Mode 0111 allows entering "C:\\ruk" but not listing it.
    ASSERT_EQ(::chmod(searchOnly.constData(), 0111), 0);
    // A link to itself fails with a link-loop error when it is opened as a directory.
    ASSERT_EQ(::symlink("loop", prefix.hostPath(QStringLiteral("C:\\loop")).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", prefix.hostPath(QStringLiteral("C:\\dangling")).constData()), 0);
    // Each of these ends with an empty batch and no error: a missing path, a path on drive Q, a
    // plain file, a bare relative name and a dangling link.
    for (const char* directory : {"C:\\nowhere", "Q:\\lumo", "C:\\file.dbf", "lumo", "C:\\dangling"}) {
        SCOPED_TRACE(directory);
        EXPECT_EQ(collect(QString::fromUtf8(directory), QStringLiteral("*")), QStringList());
    }

    ScopedNoFileOverride asAUser;
    // The cases below rely on permissions being enforced, so the test stops here if they are not.
    ASSERT_TRUE(ScopedNoFileOverride::permissionsApply());
    // An error names the directory as it was requested, keeping its case and dropping a trailing
    // backslash ("C:\\tree\\LOCKED\\" is named "C:\\tree\\LOCKED"). When the failure happens while
    // recursing from "c:\\TREE", the subdirectory is named as it is on disk: "c:\\TREE\\locked".
    const struct {
        const char* directory;
        bool recurse;
        const char* error;
    } cases[] = {
        {"C:\\loop", false, "Cannot list directory \"C:\\loop\". Too many levels of symbolic links"},
        {"C:\\tree\\LOCKED\\", false, "Cannot list directory \"C:\\tree\\LOCKED\". Permission denied"},
        {"c:\\TREE", true, "Cannot list directory \"c:\\TREE\\locked\". Permission denied"},
        {"C:\\ruk\\rdbf", false, "Cannot list directory \"C:\\ruk\\rdbf\". Permission denied"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.directory);
        const std::shared_ptr<I7zOutArchive> writer = CreateArchiveWriter(CLSID_CFormat7z);
        try {
            writer->AddMatchingFiles(QString::fromUtf8(row.directory), QStringLiteral("f"), QStringLiteral("*.dbf"),
                                     row.recurse);
            // Reaching this line means no exception was thrown, which counts as a failure.
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message, QString::fromUtf8(row.error));
        }
    }
    // The exact-case name can still be used through the search-only directory. Both permissions
    // are then restored so the temporary tree can be removed.
    EXPECT_EQ(collect(QStringLiteral("C:\\ruk\\RDBF"), QStringLiteral("*.fr*")), QStringList{"f\\r.fr3"});
    ::chmod(locked.constData(), 0755);
    ::chmod(searchOnly.constData(), 0755);
}

// Requests in the order made, within one the masks in order, for each mask the files
// in the order the file system lists them.
TEST_F(SevenZipMasks, KeepsTheOrderFound)
{
    const QByteArray first = prefix.makeDirectory(QStringLiteral("C:\\first"));
    for (int i = 0; i < 30; ++i) {
        // Multiplying by a number coprime to the modulus gives 30 distinct, scattered numbers, so
        // creation order differs from name order. For example, i = 1 and 2 give t41 and t82, and
        // n31 and n62.
        writeHostFile(first + QByteArray("/t%1.dbf").replace("%1", QByteArray::number(i * 7919 % 101)), "t");
        writeHostFile(first + QByteArray("/n%1.xml").replace("%1", QByteArray::number(i * 31 % 97)), "n");
    }
    prefix.writeFile(QStringLiteral("C:\\second\\s.dbf"), "s");

    const std::shared_ptr<I7zOutArchive> writer = CreateArchiveWriter(CLSID_CFormat7z);
    // The second directory is requested first, so its file must come first in the batch.
    writer->AddMatchingFiles(QStringLiteral("C:\\second"), QStringLiteral("two"), QStringLiteral("*.dbf"), false);
    // With the list "*.xml;*.dbf", all .xml files must come before any .dbf file, each group in
    // listing order.
    writer->AddMatchingFiles(QStringLiteral("C:\\first"), QStringLiteral("one"), QStringLiteral("*.xml;*.dbf"), false);
    QList<QByteArray> expected{"two/s.dbf"};
    // The expected order is built from the helper's listing of the directory, taking one suffix at
    // a time in mask order.
    const QList<QByteArray> listed = directoryEntries(first, false);
    for (const char* suffix : {".xml", ".dbf"})
        for (const QByteArray& name : listed)
            if (name.endsWith(suffix))
                expected.append("one/" + name);
    QList<QByteArray> batch;
    for (const BatchItem& item : writer->Batch())
        batch.append(QString(item.archivePath()).replace(QLatin1Char('\\'), QLatin1Char('/')).toUtf8());
    EXPECT_EQ(batch, expected);
}

TEST_F(SevenZipMasks, SplitsAMaskListAtSemicolonsAndBlanks)
{
    for (const char* name : {"a b.txt", "b.txt", "x.xml", "y.dbf"})
        prefix.writeFile(QStringLiteral("C:\\m\\") + QLatin1String(name), "x");
    // The order follows the order of the masks, since nothing here is sorted. Empty pieces between
    // separators are ignored. Quotes keep a blank inside one mask, so an unquoted "a b.txt" is
    // read as the masks "a" and "b.txt", and only "b.txt" exists. An empty list yields nothing.
    const struct {
        const char* masks;
        QStringList found;
    } cases[] = {
        {"*.dbf;*.xml", {"f\\y.dbf", "f\\x.xml"}},
        {"*.xml *.dbf", {"f\\x.xml", "f\\y.dbf"}},
        {" *.dbf ;; *.xml ;", {"f\\y.dbf", "f\\x.xml"}},
        {"\"a b.txt\";*.xml", {"f\\a b.txt", "f\\x.xml"}},
        {"a b.txt", {"f\\b.txt"}},
        {"", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.masks);
        EXPECT_EQ(collect(QStringLiteral("C:\\m"), QLatin1String(row.masks)), row.found);
    }
}

TEST_F(SevenZipMasks, JoinsDirectoryFolderAndName)
{
    const QByteArray file = prefix.writeFile(QStringLiteral("C:\\Lumo\\Firma3\\a.dbf"), "a");
    // One file in Firma3 whose single name holds a byte that is not valid UTF-8 on its own,
    // followed by a backslash.
    const QByteArray odd = prefix.hostPath(QStringLiteral("C:\\Lumo\\Firma3")) + "/caf\xe9\\x.dbf";
    writeHostFile(odd, "odd");
    // A trailing backslash on either the directory or the folder gives no doubled separator. The
    // source path keeps the directory's case as given, and an empty folder leaves the bare name as
    // the archive path.
    const struct {
        QString directory, folder, sourcePath, archivePath;
    } cases[] = {
        {"C:\\Lumo\\Firma3", "lumo\\firma3", "C:\\Lumo\\Firma3\\a.dbf", "lumo\\firma3\\a.dbf"},
        {"C:\\Lumo\\Firma3\\", "lumo\\firma3\\", "C:\\Lumo\\Firma3\\a.dbf", "lumo\\firma3\\a.dbf"},
        {"c:\\lumo\\FIRMA3", "x", "c:\\lumo\\FIRMA3\\a.dbf", "x\\a.dbf"},
        {"C:\\Lumo\\Firma3", "", "C:\\Lumo\\Firma3\\a.dbf", "a.dbf"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.directory.toStdString());
        const std::shared_ptr<I7zOutArchive> writer = CreateArchiveWriter(CLSID_CFormat7z);
        writer->AddMatchingFiles(row.directory, row.folder, QStringLiteral("a.dbf"), false);
        ASSERT_EQ(writer->Batch().size(), 1u);
        const BatchItem& item = writer->Batch()[0];
        EXPECT_EQ(item.sourcePath(), row.sourcePath);
        EXPECT_EQ(item.archivePath(), row.archivePath);
        // Whatever case the directory is given in, the host path resolves to the same file.
        EXPECT_EQ(canonicalHostPath(item.hostPath().bytes()), canonicalHostPath(file));
        // A size of 1 is the single byte "a" that was written.
        EXPECT_EQ(item.size, 1u);
        EXPECT_FALSE(item.isDirectory);
        EXPECT_FALSE(item.isAnti);
    }

    const std::shared_ptr<I7zOutArchive> writer = CreateArchiveWriter(CLSID_CFormat7z);
    writer->AddMatchingFiles(QStringLiteral("C:\\Lumo\\Firma3"), QStringLiteral("lumo"), QStringLiteral("caf*"), false);
    ASSERT_EQ(writer->Batch().size(), 1u);
    EXPECT_EQ(canonicalHostPath(writer->Batch()[0].hostPath().bytes()), canonicalHostPath(odd));
    // The name is decoded by files::decodeFileName. Its backslash stays part of the name and is
    // not taken as a separator.
    EXPECT_EQ(writer->Batch()[0].name, files::decodeFileName("caf\xe9\\x.dbf"));
    EXPECT_EQ(writer->Batch()[0].archivePath(), QStringLiteral("lumo\\") + files::decodeFileName("caf\xe9\\x.dbf"));
}

// Offered by the writer, not used by a backup run.
TEST_F(SevenZipMasks, RecursionWalksRealSubdirectories)
{
    prefix.writeFile(QStringLiteral("C:\\r\\x.dbf"), "x");
    prefix.writeFile(QStringLiteral("C:\\r\\s\\y.dbf"), "y");
    prefix.writeFile(QStringLiteral("C:\\r\\s\\n.xml"), "n");
    prefix.writeFile(QStringLiteral("C:\\r\\s\\t\\z.dbf"), "z");
    // A link to "." inside "s" is not a real subdirectory. Entering it would repeat "s" forever,
    // so recursion has to skip it.
    ASSERT_EQ(::symlink(".", (prefix.hostPath(QStringLiteral("C:\\r\\s")) + "/loop").constData()), 0);
    // No sort is applied, so the order is fixed too: "x.dbf" first, then "s" with its own file
    // before the one in "t". The mask keeps "n.xml" out.
    EXPECT_EQ(collect(QStringLiteral("C:\\r"), QStringLiteral("*.dbf"), true),
              (QStringList{"f\\x.dbf", "f\\s\\y.dbf", "f\\s\\t\\z.dbf"}));
    EXPECT_EQ(collect(QStringLiteral("C:\\r"), QStringLiteral("*.dbf"), false), QStringList{"f\\x.dbf"});
}

// A "\" is an ordinary character in a Linux directory name: the walk must enter that
// very directory, not one the name would give when read as a Windows path.
TEST_F(SevenZipMasks, RecursionEntersASubdirectoryWhoseNameHoldsABackslash)
{
    // This creates the nested directories "a" and then "b", holding a decoy that must not be
    // reached.
    prefix.writeFile(QStringLiteral("C:\\r\\a\\b\\decoy.dbf"), "d");
    // This is a single directory whose name is "a\\b", sitting beside the nested "a".
    const QByteArray odd = prefix.hostPath(QStringLiteral("C:\\r")) + "/a\\b";
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    writeHostFile(odd + "/y.dbf", "y");
    // Only the odd directory holds "y.dbf". Its archive path reads just like the nested path
    // would.
    EXPECT_EQ(collect(QStringLiteral("C:\\r"), QStringLiteral("y.dbf"), true), QStringList{"f\\a\\b\\y.dbf"});
}

} // namespace
