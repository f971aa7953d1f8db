#include "platform/sysutils/SysUtils.h"
#include "support/ArchiveTestKit.h" // QString printing

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

const QDateTime kDecember12{QDate(2026, 12, 12), QTime(9, 7, 3, 45)};
const QDateTime kMarch5{QDate(2026, 3, 5), QTime(14, 30, 0)};

// ---- strftime date formats as the platform's patterns ----

struct ConversionCase {
    const char* strftime;
    const char* pattern;
    char16_t separator;
};

TEST(FormatSettingsFromDateFormat, ConvertsTheLocalesShortDateFormats)
{
    const ConversionCase cases[] = {
        {"%d/%m/%Y", "dd/mm/yyyy", u'/'},          // pt_BR
        {"%d.%m.%Y", "dd/mm/yyyy", u'.'},          // de_DE: the separator takes the "/"
        {"%m/%d/%Y", "mm/dd/yyyy", u'/'},          // en_US
        {"%m/%d/%y", "mm/dd/yy", u'/'},            // C
        {"%Y-%m-%d", "yyyy/mm/dd", u'-'},
        {"%F", "yyyy/mm/dd", u'-'},
        {"%D", "mm/dd/yy", u'/'},
        {"%e.%m.%Y", "d/mm/yyyy", u'.'},           // day without leading zero
        {"%-d/%-m/%y", "d/m/yy", u'/'},
        {"%_d/%0m/%y", "d/mm/yy", u'/'},
        {"%d.%m.%Y.", "dd/mm/yyyy/", u'.'},
        {"%d. %m. %y", "dd/ mm/ yy", u'.'},
        {"%d/%m-%Y", "dd/mm-yyyy", u'/'},          // the first separator is the date separator
        {"%d-%m/%Y", "dd/mm\"/\"yyyy", u'-'},      // another "/" stays a "/"
        {"%d %b, %Y", "dd/mmm,/yyyy", u' '},
        {"%A %d %B %Y", "dddd/dd/mmmm/yyyy", u' '},
        {"%d//%m//%y", "dd//mm//yy", u'/'},
        {"%Ey/%Om/%Od", "yy/mm/dd", u'/'},         // alternative forms read as the plain ones
        {"%OC%Oy %b %Od", "yyyy/mmm/dd", u' '},    // century and year make the four-digit year
        {"%Y\u5E74%m\u6708%d\u65E5", "yyyy\u5E74mm\u6708dd\u65E5", u'/'}, // no separator: the default
        {"%a, %Y.eko %bren %da", "ddd/ yyyy.\"eko\" mmm\"ren\" dd\"a\"", u','},
        {"%d%%%m", "dd/mm", u'%'},
        {"", "m/d/yy", u'/'},                      // the locale gives none
        {"%H:%M", "m/d/yy", u'/'},                 // no date in it
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.strftime);
        const TFormatSettings settings = TFormatSettings::FromDateFormat(QString::fromUtf8(c.strftime));
        EXPECT_EQ(settings.ShortDateFormat, QString::fromUtf8(c.pattern));
        EXPECT_EQ(settings.DateSeparator, QChar(c.separator));
    }
}

// ---- DateTimeToString ----

struct FormatCase {
    const char* pattern;
    char16_t separator;
    QDateTime when;
    const char* expected;
};

TEST(DateTimeToString, WritesEachPatternLetter)
{
    const FormatCase cases[] = {
        {"dd/mm/yyyy", u'/', kDecember12, "12/12/2026"},
        {"dd/mm/yyyy", u'.', kDecember12, "12.12.2026"},
        {"DD/MM/YYYY", u'.', kDecember12, "12.12.2026"},   // letters in either case
        {"dd/MM/yyyy", u'-', kMarch5, "05-03-2026"},
        {"d/m/yy", u'/', kMarch5, "5/3/26"},
        {"m/d/yy", u'/', kMarch5, "3/5/26"},
        {"mm/dd/yyyy", u'/', kMarch5, "03/05/2026"},
        {"yyyy-mm-dd", u'/', kMarch5, "2026-03-05"},        // a literal "-" stays
        {"y", u'/', kMarch5, "26"},
        {"yyy", u'/', kMarch5, "2026"},
        {"dd//mm", u'.', kMarch5, "05..03"},
        {"hh:nn:ss.zzz", u'/', kDecember12, "09:07:03.045"},
        {"h:n:s.z", u'/', kDecember12, "9:7:3.45"},
        {"hh:mm", u'/', kMarch5, "14:30"},                  // "m" after an hour is the minute
        {"\"day\" d 'of' m", u'/', kMarch5, "day 5 of 3"},  // quoted text as it stands
        {"dd\"/\"mm", u'-', kMarch5, "05/03"},
        {"yyyy\u5E74mm\u6708dd\u65E5", u'/', kMarch5, "2026\u5E7403\u670805\u65E5"},
        {"ddddd", u'.', kMarch5, "3.5.26"},                 // the short date pattern (m/d/yy here)
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        TFormatSettings settings;
        settings.DateSeparator = QChar(c.separator);
        EXPECT_EQ(DateTimeToString(QString::fromUtf8(c.pattern), c.when, settings), QString::fromUtf8(c.expected));
    }
}

TEST(DateTimeToString, NamesComeFromTheLocale)
{
    const TFormatSettings pt = TFormatSettings::Create("pt_BR.UTF-8");
    ASSERT_EQ(pt.LongMonthNames.size(), 12) << "LOCPATH must hold pt_BR.UTF-8";
    EXPECT_EQ(DateTimeToString(QStringLiteral("ddd, d mmm yyyy"), kDecember12, pt), QStringLiteral("sáb, 12 dez 2026"));
    EXPECT_EQ(DateTimeToString(QStringLiteral("dddd, mmmm"), kMarch5, pt), QStringLiteral("quinta, março"));
    TFormatSettings noNames; // a locale without names: the English ones
    EXPECT_EQ(DateTimeToString(QStringLiteral("mmm"), kMarch5, noNames), QStringLiteral("Mar"));
}

// ---- reading the locale ----

struct LocaleCase {
    const char* locale;
    const char* pattern;
    char16_t separator;
    const char* december12;
};

const LocaleCase kLocales[] = {
    {"pt_BR.UTF-8", "dd/mm/yyyy", u'/', "12/12/2026"},
    {"de_DE.UTF-8", "dd/mm/yyyy", u'.', "12.12.2026"},
    {"en_US.UTF-8", "mm/dd/yyyy", u'/', "12/12/2026"},
    {"C", "mm/dd/yy", u'/', "12/12/26"},
    {"xx_XX.UTF-8", "mm/dd/yy", u'/', "12/12/26"}, // not installed: read as C, as `date` does
};

TEST(FormatSettingsCreate, ReadsTheLocalesShortDate)
{
    ASSERT_TRUE(getenv("LOCPATH")) << "the tests need the compiled locales";
    for (const LocaleCase& c : kLocales) {
        SCOPED_TRACE(c.locale);
        const TFormatSettings settings = TFormatSettings::Create(c.locale);
        EXPECT_EQ(settings.ShortDateFormat, QString::fromUtf8(c.pattern));
        EXPECT_EQ(settings.DateSeparator, QChar(c.separator));
        EXPECT_EQ(DateTimeToString(settings.ShortDateFormat, kDecember12, settings), QString::fromUtf8(c.december12));
    }
}

// The platform's short date gives what `date +%x` shows for the same locale and day.
TEST(FormatSettingsCreate, AgreesWithDateCommand)
{
    for (const LocaleCase& c : kLocales) {
        for (const QDateTime& when : {kDecember12, kMarch5}) {
            SCOPED_TRACE(std::string(c.locale) + " " + when.toString(Qt::ISODate).toStdString());
            QProcess date;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LC_ALL"), QString::fromUtf8(c.locale));
            date.setProcessEnvironment(env);
            date.start(QStringLiteral("date"), {QStringLiteral("-d"), when.date().toString(Qt::ISODate), QStringLiteral("+%x")});
            ASSERT_TRUE(date.waitForFinished(10000));
            const QString shown = QString::fromUtf8(date.readAllStandardOutput()).trimmed();
            const TFormatSettings settings = TFormatSettings::Create(c.locale);
            EXPECT_EQ(DateTimeToString(settings.ShortDateFormat, when, settings), shown);
        }
    }
}

TEST(FormatSettingsCreate, UsersLocaleComesFromTheEnvironment)
{
    const TFormatSettings saved = FormatSettings;
    {
        testkit::ScopedEnv lcAll("LC_ALL", "de_DE.UTF-8");
        GetFormatSettings();
        EXPECT_EQ(FormatSettings.ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
        EXPECT_EQ(FormatSettings.DateSeparator, QChar(u'.'));
        EXPECT_EQ(DateTimeToString(FormatSettings.ShortDateFormat, kMarch5), QStringLiteral("05.03.2026"));
    }
    {
        testkit::ScopedEnv lcAll("LC_ALL", "");
        testkit::ScopedEnv lcTime("LC_TIME", "en_US.UTF-8");
        testkit::ScopedEnv lang("LANG", "pt_BR.UTF-8");
        GetFormatSettings(); // LC_TIME wins over LANG
        EXPECT_EQ(FormatSettings.ShortDateFormat, QStringLiteral("mm/dd/yyyy"));
    }
    FormatSettings = saved;
}

// The settings are read when the program starts, before main: a fresh process started
// in a locale has that locale's settings without asking for them.
TEST(FormatSettingsCreate, ReadAtStartUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child runs the program anew
    testkit::ScopedEnv lcAll("LC_ALL", "de_DE.UTF-8");
    EXPECT_EXIT(
        {
            const bool german = FormatSettings.ShortDateFormat == QStringLiteral("dd/mm/yyyy")
                                && FormatSettings.DateSeparator == u'.';
            std::exit(german ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

TEST(ParamStr, GivesTheArgumentsByIndex)
{
    SetCommandLine({QStringLiteral("/opt/backup-automatico"), QStringLiteral("C:\\lumo\\firma3"), QString()});
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(0), QStringLiteral("/opt/backup-automatico"));
    EXPECT_EQ(ParamStr(1), QStringLiteral("C:\\lumo\\firma3"));
    EXPECT_EQ(ParamStr(2), QString());
    EXPECT_EQ(ParamStr(3), QString()); // beyond the last
    EXPECT_EQ(ParamStr(-1), QString());
    SetCommandLine({QStringLiteral("/opt/backup-automatico")});
    EXPECT_EQ(ParamCount(), 0);
    EXPECT_EQ(ParamStr(1), QString());
}

} // namespace

namespace {

// ---- paths ----

// Windows form: "\" separates, an ASCII letter and ":" make a drive, "/" is a character
// like any other (the argument's "/" are turned into "\" before these are asked).
TEST(WindowsPaths, DriveNameAndTrailingDelimiter)
{
    const struct {
        const char* path;
        const char* drive;
        const char* name;
        const char* included;
        const char* excluded;
    } cases[] = {
        {"C:\\lumo\\firma3", "C:", "firma3", "C:\\lumo\\firma3\\", "C:\\lumo\\firma3"},
        {"C:\\lumo\\firma3\\", "C:", "", "C:\\lumo\\firma3\\", "C:\\lumo\\firma3"},
        {"C:\\lumo\\\\", "C:", "", "C:\\lumo\\\\", "C:\\lumo\\"},   // one goes, not the run
        {"d:\\Data", "d:", "Data", "d:\\Data\\", "d:\\Data"},
        {"C:\\", "C:", "", "C:\\", "C:\\"},                              // a drive's root keeps it
        {"C:\\\\", "C:", "", "C:\\\\", "C:\\"},
        {"C:", "C:", "", "C:\\", "C:"},
        {"C:x", "C:", "x", "C:x\\", "C:x"},                              // relative to the drive
        {"\\", "", "", "\\", "\\"},                                    // the lone root keeps it
        {"\\\\", "", "", "\\\\", "\\"},
        {"\\\\server\\share\\lumo\\", "", "", "\\\\server\\share\\lumo\\", "\\\\server\\share\\lumo"},
        {"\\lumo\\firma3", "", "firma3", "\\lumo\\firma3\\", "\\lumo\\firma3"},
        {"firma3", "", "firma3", "firma3\\", "firma3"},
        {"", "", "", "\\", ""},
        {"1:\\x", "", "x", "1:\\x\\", "1:\\x"},                          // no drive but a letter's
        {"\u00e9:x", "", "\u00e9:x", "\u00e9:x\\", "\u00e9:x"},            // nor a non-ASCII letter's
        {"C:/lumo/firma3", "C:", "/lumo/firma3", "C:/lumo/firma3\\", "C:/lumo/firma3"},
        {"C:\\a/b/", "C:", "a/b/", "C:\\a/b/\\", "C:\\a/b/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(ExtractFileDrive(path), QString::fromUtf8(c.drive));
        EXPECT_EQ(ExtractFileName(path), QString::fromUtf8(c.name));
        EXPECT_EQ(IncludeTrailingPathDelimiter(path), QString::fromUtf8(c.included));
        EXPECT_EQ(ExcludeTrailingPathDelimiter(path), QString::fromUtf8(c.excluded));
    }
}

// Host form: "/" separates; "\" is a character of a name. The same for text and bytes.
TEST(HostPaths, NameDirectoryAndTrailingDelimiter)
{
    const struct {
        const char* path;
        const char* name;
        const char* directory;
        const char* included;
    } cases[] = {
        {"/usr/lib/backup-automatico/backup-automatico", "backup-automatico", "/usr/lib/backup-automatico",
         "/usr/lib/backup-automatico/backup-automatico/"},
        {"/prog", "prog", "/", "/prog/"},
        {"prog", "prog", ".", "prog/"},
        {"a/prog", "prog", "a", "a/prog/"},
        {"/tmp/", "", "/tmp", "/tmp/"},
        {"/", "", "/", "/"},
        {"/opt/a\\b\\c.7z", "a\\b\\c.7z", "/opt", "/opt/a\\b\\c.7z/"},
        {"/caf\xe9/x", "x", "/caf\xe9", "/caf\xe9/x/"},                    // bytes that are no UTF-8
        {"", "", ".", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QByteArray bytes(c.path);
        EXPECT_EQ(host::ExtractFileName(bytes), QByteArray(c.name));
        EXPECT_EQ(host::ExtractFileDir(bytes), QByteArray(c.directory));
        EXPECT_EQ(host::IncludeTrailingPathDelimiter(bytes), QByteArray(c.included));
        const QString text = QString::fromLatin1(c.path);
        EXPECT_EQ(host::ExtractFileName(text), QString::fromLatin1(c.name));
        EXPECT_EQ(host::ExtractFileDir(text), QString::fromLatin1(c.directory));
        EXPECT_EQ(host::IncludeTrailingPathDelimiter(text), QString::fromLatin1(c.included));
    }
}

TEST(HostPaths, TheProgramsPathIsItsOwnFile)
{
    const QByteArray program = host::ProgramPath();
    EXPECT_EQ(QFile::decodeName(program), QCoreApplication::applicationFilePath());
    EXPECT_EQ(host::ExtractFileName(program), QByteArray("sysutils_test"));
}

} // namespace
