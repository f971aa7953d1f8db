// The file layer against real directories: a throwaway Wine prefix whose drive C:
// links to ../drive_c, as `winecfg` makes it.
#include "platform/files/FileSearch.h"
#include "platform/files/SystemError.h"
#include "platform/files/WinPath.h"
#include "support/ArchiveTestKit.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace files;

namespace {

// A temporary directory removed by its raw bytes: QTemporaryDir cannot remove a name
// that is not UTF-8.
class TempDir {
public:
    TempDir()
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/files_test-XXXXXX";
        // mkdtemp replaces the XXXXXX in the buffer in place. On failure fPath stays empty, and
        // isValid() reports that.
        if (mkdtemp(pattern.data()))
            fPath = pattern;
    }
    ~TempDir()
    {
        if (!fPath.isEmpty())
            nftw(fPath.constData(), &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    bool isValid() const { return !fPath.isEmpty(); }
    const QByteArray& path() const { return fPath; }

private:
    // Errors are ignored and 0 keeps the walk going, so one entry that cannot be removed does not
    // stop the cleanup.
    static int removeEntry(const char* path, const struct stat*, int, FTW*)
    {
        remove(path); // links themselves, never what they point to
        return 0;
    }
    QByteArray fPath;
};

void writeFile(const QByteArray& path, const QByteArray& contents = "data", mode_t mode = 0644)
{
    int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    // These ASSERTs return from this helper only. The calling test goes on, with the failure
    // recorded.
    ASSERT_GE(fd, 0) << path.constData() << ": " << strerror(errno);
    ASSERT_EQ(write(fd, contents.constData(), contents.size()), contents.size());
    // open() applies the umask to the mode, so fchmod sets the exact bits that the attribute tests
    // expect, for example 0444 or 0755.
    fchmod(fd, mode);
    close(fd);
}

void makeDirectory(const QByteArray& path, mode_t mode = 0755)
{
    ASSERT_EQ(mkdir(path.constData(), mode), 0) << path.constData() << ": " << strerror(errno);
}

void makeLink(const QByteArray& target, const QByteArray& link)
{
    ASSERT_EQ(symlink(target.constData(), link.constData()), 0) << link.constData() << ": " << strerror(errno);
}

// Names in the order readdir gives them, the order the search must keep.
std::vector<QByteArray> readdirOrder(const QByteArray& directory)
{
    std::vector<QByteArray> names;
    DIR* dir = opendir(directory.constData());
    // If opendir fails, the loop ends at once and gives an empty list. The "." and ".." entries
    // are skipped.
    while (const dirent* entry = dir ? readdir(dir) : nullptr)
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    if (dir)
        closedir(dir);
    return names;
}

std::vector<QString> namesOf(const std::vector<FoundFile>& found)
{
    std::vector<QString> names;
    for (const FoundFile& file : found)
        names.push_back(file.name);
    return names;
}

const FoundFile* entryNamed(const std::vector<FoundFile>& found, const QString& name)
{
    auto it = std::find_if(found.begin(), found.end(), [&](const FoundFile& f) { return f.name == name; });
    return it == found.end() ? nullptr : &*it;
}

bool sameFile(const QByteArray& a, const QByteArray& b)
{
    struct stat sa, sb;
    // Both paths are followed through links and must name the same inode on the same device.
    return stat(a.constData(), &sa) == 0 && stat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

class WinePrefix : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTemp.isValid());
        base = fTemp.path();
        prefix = base + "/prefix";
        driveC = prefix + "/drive_c";
        devices = prefix + "/dosdevices";
        makeDirectory(prefix);
        makeDirectory(driveC);
        makeDirectory(devices);
        // Builds base/prefix with drive_c and dosdevices, plus the relative link c: -> ../drive_c
        // that the tests resolve through.
        makeLink("../drive_c", devices + "/c:");
        // WINEPREFIX is set only after the prefix exists. Being declared after fTemp, fPrefixEnv
        // is destroyed first, so the variable is restored before the directory is removed.
        fPrefixEnv.emplace("WINEPREFIX", prefix);
    }

    // Host path through the C: link, as hostPathOf spells it.
    QByteArray onC(const QByteArray& relative) const { return devices + "/c:/" + relative; }

    TempDir fTemp;
    QByteArray base, prefix, driveC, devices;
    std::optional<testkit::ScopedEnv> fPrefixEnv;
};

// ---- Windows-form paths ------------------------------------------------------------

TEST_F(WinePrefix, ResolvesWindowsPathsThroughTheDriveLink)
{
    makeDirectory(driveC + "/lumo");
    makeDirectory(driveC + "/lumo/firma3");
    makeDirectory(driveC + "/lumo/firma3/NFe");
    writeFile(driveC + "/lumo/a.dbf");
    writeFile(driveC + "/lumo/firma3/Tabela.DBF");

    const struct {
        const char* windowsPath;
        QByteArray expected;
    } cases[] = {
        {"C:\\lumo\\firma3", onC("lumo/firma3")},
        {"c:\\lumo\\firma3", onC("lumo/firma3")},                // drive letter regardless of case
        {"C:\\LUMO\\Firma3\\nfe", onC("lumo/firma3/NFe")},       // components regardless of case
        {"C:\\lumo\\firma3\\tabela.dbf", onC("lumo/firma3/Tabela.DBF")},
        {"C:\\lumo\\firma3\\nfe\\nova.xml", onC("lumo/firma3/NFe/nova.xml")}, // to be created
        {"C:\\lumo\\Falta\\Sub", onC("lumo/Falta/Sub")},         // missing parts kept as given
        {"C:\\lumo\\firma3\\", onC("lumo/firma3")},
        {"C:\\\\lumo\\\\\\firma3", onC("lumo/firma3")},          // doubled separators
        {"C:/lumo/firma3", onC("lumo/firma3")},
        {"C:\\lumo\\.\\firma3\\..\\a.dbf", onC("lumo/a.dbf")},
        {"C:\\lumo\\Falta\\..\\A.DBF", onC("lumo/a.dbf")},       // back out of a missing folder
        {"C:\\..\\..\\lumo", onC("lumo")},                       // never above the drive's root
        {"C:\\lumo\\..\\..\\..", devices + "/c:"},
        {"C:\\", devices + "/c:"},
        {"C:", devices + "/c:"},
    };
    for (const auto& c : cases) {
        std::optional<QByteArray> host = hostPathOf(QString::fromUtf8(c.windowsPath));
        ASSERT_TRUE(host) << c.windowsPath;
        EXPECT_EQ(*host, c.expected) << c.windowsPath;
    }
    // The path built through the link must reach the real NFe directory under drive_c.
    EXPECT_TRUE(sameFile(*hostPathOf("C:\\LUMO\\FIRMA3\\NFE"), driveC + "/lumo/firma3/NFe"));
}

TEST_F(WinePrefix, RefusesPathsWithoutADriveOrOnADriveWithoutLink)
{
    // Refused: a drive letter with no link, paths without a drive, a drive-relative path like
    // "C:lumo", a digit as the drive, UNC and Unix paths, and, below, a path with an embedded NUL.
    for (const char* path : {"D:\\lumo", "lumo\\firma3", "\\lumo", "", "C", "C:lumo", "1:\\x", "\\\\srv\\share",
                             "/home"})
        EXPECT_FALSE(hostPathOf(QString::fromUtf8(path))) << path;
    EXPECT_FALSE(hostPathOf(QStringLiteral("C:\\lumo") + QChar(0) + QStringLiteral("x")));
}

TEST_F(WinePrefix, ExactNamePreferredOverOneOfAnotherCase)
{
    makeDirectory(driveC + "/nfe");
    makeDirectory(driveC + "/NFe");
    makeDirectory(driveC + "/NFE");
    // With three entries differing only in case, each exact spelling resolves to itself.
    for (const char* name : {"nfe", "NFe", "NFE"})
        EXPECT_EQ(*hostPathOf(QStringLiteral("C:\\") + QLatin1String(name)), onC(name)) << name;
    // No exact entry: one of the others, whichever the directory lists first.
    const QByteArray chosen = *hostPathOf(QStringLiteral("C:\\nFE"));
    EXPECT_TRUE(chosen == onC("nfe") || chosen == onC("NFe") || chosen == onC("NFE")) << chosen.constData();
}

TEST_F(WinePrefix, DriveLinkNamedInUpperCaseAndDanglingDrive)
{
    makeDirectory(base + "/elsewhere");
    makeLink(base + "/elsewhere", devices + "/E:");
    // A link named in upper case still serves a lower-case drive letter.
    EXPECT_EQ(*hostPathOf(QStringLiteral("e:\\x")), devices + "/E:/x");
    // A drive whose link points nowhere exists, but holds nothing.
    makeLink(base + "/gone", devices + "/f:");
    // A dangling drive link still maps a path, and listing the drive gives no files and error 0.
    EXPECT_EQ(*hostPathOf(QStringLiteral("F:\\dados")), devices + "/f:/dados");
    const DirectoryListing onDangling = findFiles(QStringLiteral("F:\\"), QStringLiteral("*"));
    EXPECT_TRUE(onDangling.files.empty());
    EXPECT_EQ(onDangling.error, 0) << "a missing directory is no error";
}

TEST(WinePrefixDefault, WithoutDosdevicesOnlyZIsTheRoot)
{
    TempDir home;
    const QByteArray homePath = home.path();
    testkit::ScopedEnv noPrefix("WINEPREFIX", std::nullopt);
    testkit::ScopedEnv homeEnv("HOME", homePath); // ~/.wine does not exist
    // With no prefix and no ~/.wine, only Z: exists and it maps to "/". Host paths come back as Z:
    // followed by the path with slashes turned into backslashes, for example /tmp/x/a/b gives
    // Z:\tmp\x\a\b.
    EXPECT_EQ(*hostPathOf(QStringLiteral("Z:\\")), QByteArray("/"));
    EXPECT_EQ(*hostPathOf(QStringLiteral("z:\\ETC")), QByteArray("/etc"));
    EXPECT_FALSE(hostPathOf(QStringLiteral("C:\\lumo")));
    EXPECT_EQ(*windowsPathOf(homePath + "/a/b"), QStringLiteral("Z:") + QString(homePath).replace('/', '\\') +
                                                     QStringLiteral("\\a\\b"));
    EXPECT_EQ(*windowsPathOf("/"), QStringLiteral("Z:\\"));
}

TEST(WinePrefixDefault, PrefixDefaultsToDotWineInHome)
{
    TempDir home;
    const QByteArray homePath = home.path();
    testkit::ScopedEnv noPrefix("WINEPREFIX", std::nullopt);
    testkit::ScopedEnv homeEnv("HOME", homePath);
    makeDirectory(homePath + "/.wine");
    makeDirectory(homePath + "/.wine/drive_c");
    makeDirectory(homePath + "/.wine/dosdevices");
    makeLink("../drive_c", homePath + "/.wine/dosdevices/c:");
    EXPECT_EQ(*hostPathOf(QStringLiteral("C:\\lumo")), homePath + "/.wine/dosdevices/c:/lumo");
    // Once the default prefix has drive links, there is no Z: fallback.
    EXPECT_FALSE(hostPathOf(QStringLiteral("Z:\\"))); // the prefix has links, and no Z:
    EXPECT_EQ(*windowsPathOf(homePath + "/.wine/drive_c/lumo"), QStringLiteral("C:\\lumo"));
}

TEST_F(WinePrefix, WindowsFormOfHostPathsLongestLinkFirst)
{
    makeLink("/", devices + "/z:");
    makeDirectory(driveC + "/lumo");
    makeDirectory(driveC + "/lumo/firma3");
    makeDirectory(base + "/dados");
    // d: points inside C:, so a path under drive_c/lumo matches both c: and d:. The longer match,
    // d:, wins.
    makeLink("../drive_c/lumo", devices + "/d:");   // nested in C:, relative
    makeLink(base + "/dados", devices + "/m:");      // absolute target

    const struct {
        QByteArray hostPath;
        const char* expected;
    } cases[] = {
        {driveC, "C:\\"},
        {driveC + "/", "C:\\"},
        {driveC + "/tandel/x.dbf", "C:\\tandel\\x.dbf"},   // need not exist
        {driveC + "/lumo/firma3", "D:\\firma3"},           // d: is the longer match
        {driveC + "/./lumo/../lumo//firma3", "D:\\firma3"},
        {driveC + "x/y", nullptr},                         // not inside drive_c: only Z: reaches it
        {devices + "/c:/ruk", "C:\\ruk"},                  // through the link itself
        {base + "/dados/Firma1", "M:\\Firma1"},
        {"/etc/passwd", "Z:\\etc\\passwd"},
    };
    for (const auto& c : cases) {
        std::optional<QString> windows = windowsPathOf(c.hostPath);
        ASSERT_TRUE(windows) << c.hostPath.constData();
        if (c.expected)
            EXPECT_EQ(*windows, QString::fromUtf8(c.expected)) << c.hostPath.constData();
        else
            EXPECT_TRUE(windows->startsWith(QStringLiteral("Z:\\"))) << windows->toStdString();
    }

    // Relative to the working directory.
    char* saved = getcwd(nullptr, 0);
    ASSERT_EQ(chdir((driveC + "/lumo").constData()), 0);
    // A relative host path is resolved against the working directory before drives are matched.
    EXPECT_EQ(*windowsPathOf("firma3/../firma3/nfe"), QStringLiteral("D:\\firma3\\nfe"));
    EXPECT_EQ(*windowsPathOf("../x.dbf"), QStringLiteral("C:\\x.dbf"));
    EXPECT_EQ(chdir(saved), 0);
    free(saved);
}

// Drives are found by the identity of the directory their link leads to, as Wine finds
// them: any link to a drive's root, and a prefix reached through a link, still lead to the
// drive; the names after the root are kept as written.
TEST_F(WinePrefix, WindowsFormByTheIdentityOfTheDrivesRoot)
{
    makeLink("/", devices + "/z:");
    makeDirectory(driveC + "/lumo");
    makeDirectory(driveC + "/lumo/firma3");
    makeDirectory(base + "/real");
    makeLink(base + "/real", devices + "/r:");
    // Both r: and s: lead to the same root. The expected R: shows the first letter is used.
    makeLink(base + "/real", devices + "/s:");       // two letters for one root: the first
    makeLink(base + "/gone", devices + "/g:");       // dangling: the root of nothing
    makeLink(driveC, base + "/empresa");             // ln -s ~/.wine/drive_c ~/empresa
    makeLink("prefix", base + "/casa");              // the prefix reached through a link
    makeLink(driveC + "/lumo", base + "/atalho");    // a link to a folder below a root

    const struct {
        QByteArray hostPath;
        const char* expected;
    } cases[] = {
        {base + "/empresa/lumo/firma3", "C:\\lumo\\firma3"},
        {base + "/empresa", "C:\\"},
        {base + "/empresa/Nova Pasta/x.dbf", "C:\\Nova Pasta\\x.dbf"}, // need not exist
        {base + "/casa/drive_c/lumo/firma3", "C:\\lumo\\firma3"},
        {base + "/casa/dosdevices/c:/lumo", "C:\\lumo"},
        {base + "/real/a", "R:\\a"},
        {base + "/gone/a", nullptr},                                      // only Z: reaches it
        {base + "/atalho/firma3", nullptr},                               // as Wine maps it: Z:
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostPath.constData());
        const std::optional<QString> windows = windowsPathOf(c.hostPath);
        ASSERT_TRUE(windows);
        if (c.expected)
            EXPECT_EQ(*windows, QString::fromUtf8(c.expected));
        else
            EXPECT_EQ(*windows, QStringLiteral("Z:") + QString::fromUtf8(c.hostPath).replace(u'/', u'\\'));
    }

    // The same through a prefix variable that itself runs through the link.
    testkit::ScopedEnv prefixThroughLink("WINEPREFIX", base + "/casa");
    EXPECT_EQ(*windowsPathOf(driveC + "/lumo/firma3"), QStringLiteral("C:\\lumo\\firma3"));
    EXPECT_EQ(*windowsPathOf(base + "/real"), QStringLiteral("R:\\"));
}

TEST_F(WinePrefix, NoDriveReachesAPathOutsideTheLinks)
{
    // This fixture has no z: link, so a host path outside every drive link has no Windows form. An
    // empty path has none either.
    EXPECT_FALSE(windowsPathOf("/etc"));
    EXPECT_FALSE(windowsPathOf(""));
}

TEST_F(WinePrefix, HostAndWindowsFormsRoundTrip)
{
    makeDirectory(driveC + "/lumo");
    makeDirectory(driveC + "/lumo/Firma3");
    // A file name that is not valid UTF-8 must survive the trip from host path to Windows path and
    // back.
    const QByteArray latin1Name = "caf\xE9";
    writeFile(driveC + "/lumo/Firma3/" + latin1Name);
    writeFile(driveC + "/lumo/Firma3/ação.dbf");

    for (const QByteArray& host : {driveC + "/lumo/Firma3", driveC + "/lumo/Firma3/" + latin1Name,
                                   driveC + "/lumo/Firma3/ação.dbf"}) {
        std::optional<QString> windows = windowsPathOf(host);
        ASSERT_TRUE(windows) << host.constData();
        std::optional<QByteArray> back = hostPathOf(*windows);
        ASSERT_TRUE(back);
        EXPECT_TRUE(sameFile(*back, host)) << back->constData();
        EXPECT_EQ(*windowsPathOf(*back), *windows);
    }
    // The byte 0xE9 shows up in the Windows form as the escape character U+EFE9.
    EXPECT_EQ(*windowsPathOf(driveC + "/lumo/Firma3/" + latin1Name),
              QStringLiteral("C:\\lumo\\Firma3\\caf") + QChar(0xEFE9));
}

// ---- File names as bytes -----------------------------------------------------------

TEST(FileNames, BytesThatAreNotUtf8SurviveTheWayThroughText)
{
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain.dbf", QStringLiteral("plain.dbf")},
        {"a\\b", QStringLiteral("a\\b")},
        {"ação", QStringLiteral("ação")},
        {"\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80")},                // outside the BMP
        {"caf\xE9", QStringLiteral("caf") + QChar(0xEFE9)},                           // Latin-1
        {"a\xFF" "b", QStringLiteral("a") + QChar(0xEFFF) + QStringLiteral("b")},
        {"\xC3", QString(QChar(0xEFC3))},                                              // cut short
        {"\xC3(", QString(QChar(0xEFC3)) + QStringLiteral("(")},
        {"\xC0\xAF", QString(QChar(0xEFC0)) + QChar(0xEFAF)},                          // overlong
        {"\xED\xA0\x80", QString(QChar(0xEFED)) + QChar(0xEFA0) + QChar(0xEF80)},      // surrogate
        {"\xF4\x90\x80\x80", QString(QChar(0xEFF4)) + QChar(0xEF90) + QChar(0xEF80) + QChar(0xEF80)},
        // A real character in the escape range would read back as one byte: its bytes are escaped.
        {"\xEE\xBE\x80", QString(QChar(0xEFEE)) + QChar(0xEFBE) + QChar(0xEF80)},
        {"\xEE\xBD\x81", QString(QChar(0xEF41))}, // below the range: an ordinary character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeFileName(c.bytes), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(encodeFileName(c.text), c.bytes) << c.bytes.toHex().constData();
    }
    // Every single byte from 0x01 to 0xFF must come back unchanged when placed between two ASCII
    // letters.
    for (int byte = 0x01; byte <= 0xFF; ++byte) {
        const QByteArray name = "x" + QByteArray(1, char(byte)) + "y";
        EXPECT_EQ(encodeFileName(decodeFileName(name)), name) << byte;
    }
}

// ---- Masks -------------------------------------------------------------------------

TEST(Masks, WildcardsAndCase)
{
    const struct {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"a.dbf", "*.dbf", true},
        {"A.DBF", "*.dbf", true},
        {".dbf", "*.dbf", true},        // "*" may be empty
        {"a.dbf.bak", "*.dbf", false},
        {"adbf", "*.dbf", false},
        {"relat.fr3", "*.fr*", true},
        {"x.fr", "*.fr*", true},
        {"x.f", "*.fr*", false},
        {"aaab", "*aab", true},          // needs a step back
        {"aXbYbZc", "a*b*c", true},
        {"abd", "a*c", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abbc", "a?c", false},
        {"a.dbf", "A.DB?", true},
        {"", "*", true},
        {"readme", "*.*", true},         // as the Windows search reads "*.*"
        {"a.b", "*.*", true},
        {"readme", "*.", false},
        {"usuario.dat", "USUARIO.DAT", true},
        {"ÉCOLE.dbf", "école.DBF", true},
        {"ẞ.dbf", "ß.DBF", true},          // case folding, not just upper/lower of ASCII
        {"ΣΟΦΟΣ", "σοφος", true},
        {"\xF0\x9F\x98\x80.x", "?.x", true}, // one character, though two UTF-16 units
        {"\xF0\x9F\x98\x80.x", "??.x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.matches)
            << c.name << " ~ " << c.mask;
}

// ---- File search -------------------------------------------------------------------

class FileSearch : public WinePrefix {
protected:
    void SetUp() override
    {
        WinePrefix::SetUp();
        dir = driveC + "/dados";
        makeDirectory(dir);
    }
    // A nonzero listing error is recorded as a non-fatal failure, and the files are still
    // returned.
    std::vector<FoundFile> find(const char* mask, const char* directory = "C:\\dados")
    {
        const DirectoryListing listing = findFiles(QString::fromUtf8(directory), QString::fromUtf8(mask));
        EXPECT_EQ(listing.error, 0) << directory << ": " << strerror(listing.error);
        return listing.files;
    }
    int errorListing(const char* directory)
    {
        return findFiles(QString::fromUtf8(directory), QStringLiteral("*")).error;
    }
    QByteArray dir;
};

TEST_F(FileSearch, ListsMatchesInTheOrderOfTheDirectory)
{
    // (i * 7) % 40 visits each number from 0 to 39 once, because 7 and 40 share no factor.
    // Creation order therefore differs from name order, and the expected order comes only from
    // readdir.
    for (int i = 0; i < 40; ++i) {
        writeFile(dir + QByteArray("/t") + QByteArray::number((i * 7) % 40) + ".dbf");
        writeFile(dir + QByteArray("/n") + QByteArray::number(i) + ".xml");
    }
    std::vector<QString> expectedAll, expectedDbf;
    for (const QByteArray& name : readdirOrder(dir)) {
        expectedAll.push_back(QString::fromUtf8(name));
        if (name.endsWith(".dbf"))
            expectedDbf.push_back(QString::fromUtf8(name));
    }
    EXPECT_EQ(namesOf(find("*")), expectedAll);
    EXPECT_EQ(namesOf(find("*.DBF")), expectedDbf);
    for (const FoundFile& file : find("*"))
        EXPECT_EQ(file.hostPath, onC("dados/") + encodeFileName(file.name));
}

TEST_F(FileSearch, AttributesAsTheEngineStoresThemOnUnix)
{
    writeFile(dir + "/normal.dbf", "x", 0644);
    writeFile(dir + "/somente.dbf", "x", 0444);
    writeFile(dir + "/.oculto.dbf", "x", 0600);
    writeFile(dir + "/script.dbf", "x", 0755);
    makeDirectory(dir + "/old.dbf", 0750);

    const std::vector<FoundFile> found = find("*.dbf");
    ASSERT_EQ(found.size(), 5u);
    const struct {
        const char* name;
        uint32_t attributes;
    } cases[] = {
        {"normal.dbf", 0x20 | 0x8000 | (0100644u << 16)},
        {"somente.dbf", 0x20 | 0x01 | 0x8000 | (0100444u << 16)},
        {".oculto.dbf", 0x20 | 0x02 | 0x8000 | (0100600u << 16)},
        {"script.dbf", 0x20 | 0x8000 | (0100755u << 16)},
        {"old.dbf", 0x10 | 0x8000 | (040750u << 16)},
    };
    for (const auto& c : cases) {
        const FoundFile* file = entryNamed(found, QString::fromUtf8(c.name));
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(file->attributes, c.attributes) << c.name << std::hex << " got 0x" << file->attributes;
    }
    const FoundFile* directory = entryNamed(found, QStringLiteral("old.dbf"));
    EXPECT_TRUE(directory->isDirectory);
    EXPECT_FALSE(directory->isRegularFile);
    EXPECT_TRUE(entryNamed(found, QStringLiteral("normal.dbf"))->isRegularFile);
    EXPECT_FALSE(entryNamed(found, QStringLiteral("normal.dbf"))->isDirectory);
}

TEST(FileTimes, UnixTimeToFileTime)
{
    // Results count 100-nanosecond ticks. Zero ticks is -11644473600 Unix seconds, and earlier
    // times clamp to 0. The largest input saturates instead of overflowing.
    EXPECT_EQ(fileTimeOf(0, 0), 116444736000000000ull);
    // 1577934245 s × 10^7 + 1234567 ticks + 116444736000000000 = 132224078451234567. The last two
    // nanosecond digits are dropped.
    EXPECT_EQ(fileTimeOf(1577934245, 123456789), 132224078451234567ull); // 2020-01-02 03:04:05.1234567
    EXPECT_EQ(fileTimeOf(-11644473600, 0), 0ull);
    EXPECT_EQ(fileTimeOf(-11644473601, 0), 0ull);                        // before 1601
    EXPECT_EQ(fileTimeOf(INT64_MAX, 0), UINT64_MAX);
}

TEST(FileTimes, FileTimeToUnixTime)
{
    struct Case {
        uint64_t fileTime;
        int64_t seconds;
        long nanoseconds;
    };
    const Case cases[] = {
        {116444736000000000ull, 0, 0},
        {132224078451234567ull, 1577934245, 123456700}, // 2020-01-02 03:04:05.1234567
        {116444735999999999ull, -1, 999999900},          // just before 1970: the fraction stays positive
        {0, -11644473600, 0},                            // 1601
    };
    for (const Case& c : cases) {
        const timespec time = unixTimeOf(c.fileTime);
        EXPECT_EQ(int64_t(time.tv_sec), c.seconds) << c.fileTime;
        EXPECT_EQ(time.tv_nsec, c.nanoseconds) << c.fileTime;
    }
}

TEST_F(FileSearch, TimesAndSizes)
{
    // Two seconds of slack on each side of the write bracket the creation time.
    const uint64_t before = fileTimeOf(time(nullptr) - 2, 0);
    writeFile(dir + "/a.dbf", QByteArray(1234, 'x'));
    // utimensat takes the access time first and the modification time second. Only the second
    // should show up as lastWriteTime.
    const timespec times[2] = {{1577934245, 0}, {1577934245, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/a.dbf").constData(), times, 0), 0);
    const uint64_t after = fileTimeOf(time(nullptr) + 2, 0);

    const std::vector<FoundFile> found = find("a.dbf");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].lastWriteTime, 132224078451234567ull);
    EXPECT_EQ(found[0].size, 1234u);
    // Birth time where the file system keeps one, else the change time: now, either way,
    // and never the last-write time set above.
    EXPECT_GE(found[0].creationTime, before);
    EXPECT_LE(found[0].creationTime, after);
}

TEST(FileSearchNoBirthTime, CreationTimeFallsBackToChangeTime)
{
    // procfs keeps no birth time.
    struct statx status;
    // STATX_BTIME is only a request. The returned stx_mask says whether a birth time was actually
    // given.
    ASSERT_EQ(statx(AT_FDCWD, "/proc/self/status", 0, STATX_BASIC_STATS | STATX_BTIME, &status), 0);
    if ((status.stx_mask & STATX_BTIME) && status.stx_btime.tv_sec != 0)
        GTEST_SKIP() << "this procfs reports a birth time";
    TempDir home;
    const QByteArray homePath = home.path();
    testkit::ScopedEnv noPrefix("WINEPREFIX", std::nullopt);
    testkit::ScopedEnv homeEnv("HOME", homePath);
    // With no prefix and HOME pointing at an empty directory, Z: is the root, so Z:\proc\self
    // reaches the same procfs entry statx read.
    const std::vector<FoundFile> found = findFiles(QStringLiteral("Z:\\proc\\self"), QStringLiteral("status")).files;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].creationTime, fileTimeOf(status.stx_ctime.tv_sec, status.stx_ctime.tv_nsec));
    EXPECT_GT(found[0].creationTime, fileTimeOf(0, 0));
}

TEST_F(FileSearch, SizesBeyondFourGibibytes)
{
    // 5 GiB + 123 = 5368709243 bytes, which does not fit in 32 bits, so the size must not be
    // truncated.
    const uint64_t size = (5ull << 30) + 123; // sparse: takes no space
    const QByteArray path = dir + "/grande.dbf";
    int fd = open(path.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
    close(fd);
    const std::vector<FoundFile> found = find("*.dbf");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].size, size);
}

TEST_F(FileSearch, LinksFollowedSpecialFilesNotRegular)
{
    writeFile(dir + "/real.bin", QByteArray(77, 'r'), 0640);
    makeDirectory(dir + "/sub");
    makeLink("real.bin", dir + "/link.dbf");
    makeLink("sub", dir + "/dirlink.dbf");
    makeLink("missing.bin", dir + "/dangling.dbf");
    makeLink("loop.dbf", dir + "/loop.dbf");
    ASSERT_EQ(mkfifo((dir + "/pipe.dbf").constData(), 0644), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = dir + "/sock.dbf";
    // sun_path must hold the whole name plus its terminating NUL, and the zero-initialised address
    // supplies that NUL.
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    memcpy(address.sun_path, socketPath.constData(), socketPath.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const std::vector<FoundFile> found = find("*.dbf"); // opening the FIFO would hang here
    close(sock);
    // Six entries end in .dbf. real.bin and sub do not match.
    EXPECT_EQ(found.size(), 6u);

    const FoundFile* link = entryNamed(found, QStringLiteral("link.dbf"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isRegularFile);
    EXPECT_EQ(link->size, 77u);
    // A link to a file reports its target's type, size and mode (0640).
    EXPECT_EQ(link->attributes, 0x20 | 0x8000 | (0100640u << 16));
    EXPECT_TRUE(entryNamed(found, QStringLiteral("dirlink.dbf"))->isDirectory);
    // Dangling and looping links, the FIFO, the socket and the directory link are not regular
    // files and report size 0.
    for (const char* special : {"dangling.dbf", "loop.dbf", "pipe.dbf", "sock.dbf", "dirlink.dbf"}) {
        const FoundFile* file = entryNamed(found, QString::fromUtf8(special));
        ASSERT_TRUE(file) << special;
        EXPECT_FALSE(file->isRegularFile) << special;
        EXPECT_EQ(file->size, 0u) << special;
    }
}

TEST_F(FileSearch, NameThatIsNotUtf8)
{
    const QByteArray raw = "caf\xE9.dbf";
    writeFile(dir + "/" + raw, "bytes");
    const std::vector<FoundFile> found = find("*.DBF");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, QStringLiteral("caf") + QChar(0xEFE9) + QStringLiteral(".dbf"));
    EXPECT_EQ(found[0].hostPath, onC("dados/") + raw);
    EXPECT_TRUE(found[0].isRegularFile);
    // hostPathOf accepts the escaped name, in its own case or in another, and gives back the raw
    // bytes.
    EXPECT_EQ(*hostPathOf(QStringLiteral("C:\\dados\\") + found[0].name), found[0].hostPath);
    EXPECT_EQ(*hostPathOf(QStringLiteral("C:\\DADOS\\CAF") + QChar(0xEFE9) + QStringLiteral(".DBF")),
              found[0].hostPath);
}

TEST_F(FileSearch, DirectoryFoundRegardlessOfCase)
{
    makeDirectory(dir + "/NFe");
    writeFile(dir + "/NFe/n1.XML");
    const std::vector<FoundFile> found = find("*.xml", "c:\\DADOS\\nfe");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].hostPath, onC("dados/NFe/n1.XML"));
}

// A missing directory, like no match, is no error (find() checks that none is given).
TEST_F(FileSearch, MissingDirectoriesGiveNothing)
{
    writeFile(dir + "/a.dbf");
    makeLink("nowhere", dir + "/dangling");
    // A plain file, a path below a file, an unlinked drive, a name without a drive and a dangling
    // link all list as empty, just like a directory that does not exist.
    for (const char* directory : {"C:\\falta", "C:\\dados\\a.dbf", "C:\\dados\\a.dbf\\sub", "Q:\\dados", "dados",
                                  "C:\\dados\\dangling"})
        EXPECT_TRUE(find("*", directory).empty()) << directory;
    EXPECT_TRUE(find("*.xml").empty());
}

// A directory that is there but cannot be listed gives the system's reason.
TEST_F(FileSearch, DirectoriesThatCannotBeListedGiveTheReason)
{
    makeLink("loop", dir + "/loop");
    // A link to itself gives ELOOP, even for a path that continues below it.
    EXPECT_EQ(errorListing("C:\\dados\\loop"), ELOOP);
    EXPECT_EQ(errorListing("C:\\dados\\loop\\sub"), ELOOP);

    makeDirectory(dir + "/fechado");
    writeFile(dir + "/fechado/a.dbf");
    makeDirectory(dir + "/fechado/nfe");
    ASSERT_EQ(chmod((dir + "/fechado").constData(), 0), 0);
    {
        // Inside this scope, permissions are meant to apply as for an ordinary user.
        // permissionsApply() reports whether that worked, and the test fails rather than passes
        // silently when it did not.
        testkit::ScopedNoFileOverride asAUser;
        if (testkit::ScopedNoFileOverride::permissionsApply()) {
            EXPECT_EQ(errorListing("C:\\dados\\fechado"), EACCES);
            EXPECT_EQ(errorListing("C:\\dados\\fechado\\nfe"), EACCES);
        } else {
            ADD_FAILURE() << "file permissions cannot be made to apply here";
        }
    }
    // Restores access so that TempDir can remove the directory's contents.
    chmod((dir + "/fechado").constData(), 0755);
}

// ---- System error texts ------------------------------------------------------------

// The texts of errno values; the engine's result codes have theirs beside the engine
// (sevenzip_boundary_test).
TEST(SystemErrors, TextsOfErrnoValues)
{
    const QString noEntry = QString::fromLocal8Bit(strerror(ENOENT));
    ASSERT_FALSE(noEntry.isEmpty());
    const struct {
        int error;
        QString text;
    } cases[] = {
        {ENOENT, noEntry},
        {EACCES, QString::fromLocal8Bit(strerror(EACCES))},
        {EPERM, QString::fromLocal8Bit(strerror(EPERM))},
        {9999, QString()}, // no such errno
        {0, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SysErrorMessage(c.error), c.text) << c.error;
}

TEST(SystemErrors, Trimming)
{
    const QString x255(255, u'x');
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        QString text;
        QString trimmed;
    } cases[] = {
        {QStringLiteral("Text.\r\n"), QStringLiteral("Text")},
        {QStringLiteral("a. . \t\n"), QStringLiteral("a")},
        {QStringLiteral("version 3.5 "), QStringLiteral("version 3.5")},
        {QStringLiteral("..."), QString()},
        {QString(), QString()},
        {x255 + QStringLiteral("yz"), x255},
        {QString(250, u'x') + QStringLiteral("....  more"), QString(250, u'x')},
        {QString(254, u'x') + smile, QString(254, u'x')}, // never half a character
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimmedSystemMessage(c.text), c.trimmed) << c.text.toStdString();
}

} // namespace
