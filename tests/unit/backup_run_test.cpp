/*
 * Tests the backup program from its command-line argument to the archive it leaves behind.
 * WindowsFormOfArgument turns the argument into a Windows path, choosing the Wine prefix along the
 * way. BackupArgumentOf takes drive, company and layout from that path, BackupPlan turns them into
 * add requests, and ArchiveName and DateStamp name the archive. BackupRunTest then runs the whole
 * program in-process against a temporary prefix, answering every message box and capturing
 * standard error. The tests share process-wide state: WINEPREFIX and HOME, the working directory,
 * the global FormatSettings, frmBackup, BackupArchive and the wait window. Each test restores what
 * it changed, or TearDown resets it.
 */
#include "Unit1.h"
#include "platform/files/WinPath.h"
#include "platform/vcl/Application.h"
#include "support/ArchiveTestKit.h"
#include "support/DialogAnswerer.h"
#include "utiAguardeGeral.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the literal as UTF-8, so non-ASCII text such as "Compressão" compares equal to the
// program's strings.
QString w(const char* text) { return QString::fromUtf8(text); }

// ---- the argument ----

TEST(WindowsFormOfArgument, KeepsWindowsPathsAndDropsTrailingSeparators)
{
    testkit::TempWinePrefix prefix;
    // A relative link in dosdevices gives the prefix a D: drive that resolves to drive_c.
    ASSERT_EQ(::symlink("drive_c", (prefix.root() + "/dosdevices/d:").constData()), 0);
    // Several trailing separators all go, "/" becomes "\\", and a drive root keeps exactly one
    // separator. A bare "C:" stays bare, and a UNC path loses only its trailing separator.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\lumo\\firma3", "C:\\lumo\\firma3"},
        {"C:\\lumo\\firma3\\", "C:\\lumo\\firma3"},
        {"C:\\lumo\\firma3\\\\\\", "C:\\lumo\\firma3"},
        {"C:/lumo/firma3/", "C:\\lumo\\firma3"},          // Windows reads "/" as "\" too
        {"d:\\Data\\LUMO2\\Firma5", "d:\\Data\\LUMO2\\Firma5"},
        {"C:\\", "C:\\"},                                  // a drive root keeps its separator
        {"C:\\\\", "C:\\"},
        {"C:", "C:"},
        {"\\\\server\\share\\lumo\\", "\\\\server\\share\\lumo"},
    };
    for (const auto& [argument, expected] : cases) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(WindowsFormOfArgument(w(argument)), w(expected));
    }
}

TEST(WindowsFormOfArgument, TurnsHostPathsIntoTheirDrivePath)
{
    testkit::TempWinePrefix prefix;
    // The directory is created so its host path exists for the mapping to resolve.
    prefix.makeDirectory(QStringLiteral("C:\\lumo\\firma3"));
    const QString driveC = QFile::decodeName(prefix.driveC());
    EXPECT_EQ(WindowsFormOfArgument(driveC + QStringLiteral("/lumo/firma3")), w("C:\\lumo\\firma3"));
    EXPECT_EQ(WindowsFormOfArgument(driveC + QStringLiteral("/lumo/firma3/")), w("C:\\lumo\\firma3"));
    // "." segments and doubled slashes are resolved, so the result is the same as for the plain
    // path.
    EXPECT_EQ(WindowsFormOfArgument(driveC + QStringLiteral("/lumo/./firma3//")), w("C:\\lumo\\firma3"));
    EXPECT_EQ(WindowsFormOfArgument(driveC), w("C:\\"));

    // relative to the working directory
    const QString before = QDir::currentPath();
    // Makes the host path of C:\lumo current, so the relative "firma3" resolves inside drive C:.
    ASSERT_EQ(chdir(prefix.hostPath(QStringLiteral("C:\\lumo")).constData()), 0);
    EXPECT_EQ(WindowsFormOfArgument(QStringLiteral("firma3")), w("C:\\lumo\\firma3"));
    EXPECT_EQ(WindowsFormOfArgument(QStringLiteral("./firma3/")), w("C:\\lumo\\firma3"));
    // Restores the directory saved above. The EXPECTs before it do not return early, so this runs
    // even when they fail.
    ASSERT_EQ(chdir(QFile::encodeName(before).constData()), 0);
}

// A drive path needs the prefix that WINEPREFIX (else ~/.wine) names, with a link for
// its drive: the error names the prefix looked at and what to set.
TEST(WindowsFormOfArgument, AWindowsPathWithoutItsPrefixOrDriveIsAnError)
{
    testkit::TempWinePrefix prefix; // C: only
    const QByteArray root = prefix.root();
    ASSERT_EQ(::mkdir((root + "/bare").constData(), 0755), 0); // a folder without dosdevices
    // Every message ends with this advice and the drive in upper case, even when the argument
    // wrote "c:" or "d:".
    const QString advice = w(": set WINEPREFIX to the prefix that holds drive ");
    const struct {
        // std::nullopt makes ScopedEnv unset the variable for the case.
        std::optional<QByteArray> winePrefix; // nullopt: unset
        const char* argument;
        QString message;
    } cases[] = {
        {root + "/missing", "C:\\lumo\\firma3",
         w("No Wine prefix at \"%1/missing\"").arg(QFile::decodeName(root)) + advice + w("C:")},
        {std::nullopt, "c:\\lumo\\firma3",
         w("No Wine prefix at \"%1/home/.wine\"").arg(QFile::decodeName(root)) + advice + w("C:")},
        {root + "/bare", "C:\\lumo",
         w("The Wine prefix \"%1/bare\" has no drive links (no folder \"dosdevices\")").arg(QFile::decodeName(root))
             + advice + w("C:")},
        {root, "d:/lumo/firma3",
         w("The Wine prefix \"%1\" has no drive D: (no link \"dosdevices/d:\")").arg(QFile::decodeName(root)) + advice
             + w("D:")},
    };
    // With WINEPREFIX unset, the lookup falls back to $HOME/.wine, which does not exist under
    // root/home.
    testkit::ScopedEnv home("HOME", root + "/home"); // no .wine there
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        // Scoped to the loop body, so each case sees only its own value.
        testkit::ScopedEnv winePrefix("WINEPREFIX", c.winePrefix);
        try {
            // Only an Exception whose Message matches passes. Returning normally is recorded as a
            // failure and the loop goes on.
            WindowsFormOfArgument(w(c.argument));
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message, c.message);
        }
    }
}

// A host path belongs to the prefix that holds it, whatever WINEPREFIX says; every later
// mapping of the run goes through that prefix. A drive path takes the environment's again.
TEST(WindowsFormOfArgument, AHostPathChoosesThePrefixThatHoldsIt)
{
    // Constructed first, so the later prefix's setting of WINEPREFIX replaces it, and the
    // destructors then run in reverse order.
    testkit::TempWinePrefix other; // WINEPREFIX, until the inner one replaces it
    testkit::TempWinePrefix prefix;
    prefix.makeDirectory(w("C:\\lumo\\firma3"));
    // The three settings are unset, another prefix, and a path inside prefix that holds nothing.
    for (const std::optional<QByteArray>& winePrefix :
         {std::optional<QByteArray>(), std::optional(other.root()), std::optional(prefix.root() + "/nothing")}) {
        SCOPED_TRACE(winePrefix.value_or("(unset)").toStdString());
        testkit::ScopedEnv variable("WINEPREFIX", winePrefix);
        testkit::ScopedEnv home("HOME", prefix.root() + "/home");
        EXPECT_EQ(WindowsFormOfArgument(QFile::decodeName(prefix.driveC() + "/lumo/firma3")), w("C:\\lumo\\firma3"));
        // After a host path, the process-wide prefix is the one holding that path, whatever
        // WINEPREFIX named.
        EXPECT_EQ(files::winePrefix(), prefix.root());
        // Later mappings of Windows paths also go through that prefix's dosdevices.
        EXPECT_EQ(files::hostPathOf(w("C:\\lumo")), prefix.root() + "/dosdevices/c:/lumo");
    }
    testkit::ScopedEnv variable("WINEPREFIX", other.root());
    // A drive path goes back to the prefix that WINEPREFIX names, and hostPathOf follows it.
    EXPECT_EQ(WindowsFormOfArgument(w("C:\\lumo")), w("C:\\lumo"));
    EXPECT_EQ(files::hostPathOf(w("C:\\lumo")), other.root() + "/dosdevices/c:/lumo");
}

TEST(WindowsFormOfArgument, HostPathOnNoDriveIsAnError)
{
    // The prefix has no Z:, so no drive covers /srv.
    testkit::TempWinePrefix prefix; // C: only, no Z:
    try {
        WindowsFormOfArgument(QStringLiteral("/srv/elsewhere/firma3"));
        FAIL() << "no error";
    } catch (const Exception& error) {
        // This message has no final period; the run's message box shows it with one.
        EXPECT_EQ(error.Message, QStringLiteral("The directory \"/srv/elsewhere/firma3\" is on no drive of the Wine prefix"));
    }
}

struct ValuesCase {
    const char* argument;
    const char* drivePrefix;
    const char* companySuffix;
    TProductLayout layout;
};

TEST(BackupArgumentOf, TakesDriveCompanyAndLayout)
{
    // The layout is plLumo only when the path holds "lumo" in lower case, anywhere. The company
    // suffix is all the ASCII digits that end the path; without them it is the last character, and
    // a drive root has none.
    const ValuesCase cases[] = {
        {"C:\\lumo\\firma3", "C:", "3", plLumo},
        {"C:\\LUMO\\FIRMA3", "C:", "3", plTandel},        // "lumo" only with its case
        {"C:\\Lumo\\firma3", "C:", "3", plTandel},
        {"D:\\data\\lumo2\\firma5", "D:", "5", plLumo},   // anywhere in the path
        {"C:\\lumo\\firma12", "C:", "12", plLumo},        // all the digits that end it
        {"C:\\tandel\\firma007", "C:", "007", plTandel},
        {"C:\\lumo\\firma3b", "C:", "b", plLumo},         // no digit at the end: the last character
        {"C:\\lumo\\firma1\xd9\xa3", "C:", "\xd9\xa3", plLumo},  // an Arabic-Indic 3 is no digit here
        {"C:\\lumo\\matriz", "C:", "z", plLumo},
        {"C:\\lumo", "C:", "o", plLumo},
        {"C:\\empresas\\42", "C:", "42", plTandel},
        {"C:\\", "C:", "", plTandel},                      // a drive root has no company
        {"C:", "C:", "", plTandel},
    };
    for (const ValuesCase& c : cases) {
        SCOPED_TRACE(c.argument);
        const TBackupArgument values = BackupArgumentOf(w(c.argument));
        // The directory is kept exactly as given, in its own case.
        EXPECT_EQ(values.Directory, w(c.argument));
        EXPECT_EQ(values.DrivePrefix, w(c.drivePrefix));
        EXPECT_EQ(values.CompanySuffix, w(c.companySuffix));
        EXPECT_EQ(values.Layout, c.layout);
    }
}

// ---- the plans ----

[[maybe_unused]] void PrintTo(const TAddRequest& r, std::ostream* out)
{
    *out << '{' << r.Directory.toStdString() << " | " << r.Folder.toStdString() << " | " << r.Mask.toStdString() << '}';
}

// The plan of an argument given in a prefix with the drives C: and D:.
std::vector<TAddRequest> planOf(const char* argument)
{
    // The prefix lives only for this call, which is enough because BackupPlan returns plain
    // values.
    testkit::TempWinePrefix prefix;
    // ADD_FAILURE rather than ASSERT, because gtest's fatal assertions can only be used in
    // functions returning void.
    if (::symlink("drive_c", (prefix.root() + "/dosdevices/d:").constData()) != 0)
        ADD_FAILURE() << "cannot link the D: drive";
    // The same chain the program follows: argument, then its Windows form, then the values, then
    // the plan.
    return BackupPlan(BackupArgumentOf(WindowsFormOfArgument(w(argument))));
}

// Builds the expected plan from (directory, folder, mask) triples. The folder is the path inside
// the archive.
std::vector<TAddRequest> rows(std::initializer_list<std::array<const char*, 3>> table)
{
    std::vector<TAddRequest> plan;
    for (const auto& [directory, folder, mask] : table)
        plan.push_back({w(directory), w(folder), w(mask)});
    return plan;
}

TEST(BackupPlan, FirstLayout)
{
    // Shared files come from the drive's \lumo, templates from \ruk\RDBF, then the company's
    // tables and the five XML subfolders.
    EXPECT_EQ(planOf("C:\\lumo\\firma3"), rows({
        {"C:\\lumo", "lumo", "*.dbf"},
        {"C:\\lumo", "lumo", "rukrel*"},
        {"C:\\lumo", "lumo", "siuser.dat"},
        {"C:\\ruk\\RDBF", "ruk\\RDBF", "*.fr*"},
        {"C:\\lumo\\firma3", "lumo\\firma3", "*.dbf"},
        {"C:\\lumo\\firma3\\nfe", "lumo\\firma3\\nfe", "*.xml"},
        {"C:\\lumo\\firma3\\envio", "lumo\\firma3\\envio", "*.xml"},
        {"C:\\lumo\\firma3\\contig", "lumo\\firma3\\contig", "*.xml"},
        {"C:\\lumo\\firma3\\inutilizadas", "lumo\\firma3\\inutilizadas", "*.xml"},
        {"C:\\lumo\\firma3\\cancel", "lumo\\firma3\\cancel", "*.xml"},
    }));
    // trailing separators change nothing
    EXPECT_EQ(planOf("C:\\lumo\\firma3\\"), planOf("C:\\lumo\\firma3"));
}

TEST(BackupPlan, SecondLayout)
{
    // The second layout takes shared files from C:\tandel with *.dat instead of siuser.dat, and
    // has no XML folders. The company's tables keep their directory but go into the archive under
    // tandel\firma3. Company zero's tables are always added.
    EXPECT_EQ(planOf("C:\\LUMO\\FIRMA3"), rows({
        {"C:\\tandel", "tandel", "*.dbf"},
        {"C:\\tandel", "tandel", "rukrel*"},
        {"C:\\tandel", "tandel", "*.dat"},
        {"C:\\ruk\\RDBF", "ruk\\RDBF", "*.fr*"},
        {"C:\\LUMO\\FIRMA3", "tandel\\firma3", "*.dbf"},
        {"C:\\tandel\\firma0", "tandel\\firma0", "*.dbf"},
    }));
}

TEST(BackupPlan, DriveAndCompanyComeFromTheArgument)
{
    const auto lumo5 = planOf("D:\\data\\lumo2\\firma5");
    // Ten rows means the first layout, since the path holds lowercase "lumo".
    ASSERT_EQ(lumo5.size(), 10u);
    EXPECT_EQ(lumo5[0].Directory, w("D:\\lumo"));            // the drive's \lumo, not the parent
    EXPECT_EQ(lumo5[3].Directory, w("D:\\ruk\\RDBF"));
    EXPECT_EQ(lumo5[4], (TAddRequest{w("D:\\data\\lumo2\\firma5"), w("lumo\\firma5"), w("*.dbf")}));
    EXPECT_EQ(lumo5[9], (TAddRequest{w("D:\\data\\lumo2\\firma5\\cancel"), w("lumo\\firma5\\cancel"), w("*.xml")}));

    const auto lumo12 = planOf("C:\\lumo\\firma12");
    // Company 12 keeps both digits, so its folder is not firma2's.
    EXPECT_EQ(lumo12[4].Folder, w("lumo\\firma12"));          // not company 2's folder
    EXPECT_EQ(lumo12[5].Folder, w("lumo\\firma12\\nfe"));

    const auto root = planOf("C:\\");
    // Six rows means the second layout: the root holds no lowercase "lumo". The empty company
    // suffix leaves the folder as "tandel\\firma".
    ASSERT_EQ(root.size(), 6u);
    EXPECT_EQ(root[0].Directory, w("C:\\tandel"));
    EXPECT_EQ(root[4], (TAddRequest{w("C:\\"), w("tandel\\firma"), w("*.dbf")}));
}

// ---- the archive's name ----

TEST(ArchiveName, IsTheDirectoryBackupStampAnd7z)
{
    EXPECT_EQ(ArchiveName(w("C:\\lumo\\firma3"), w("12122026")), w("C:\\lumo\\firma3\\backup12122026.7z"));
    EXPECT_EQ(ArchiveName(w("C:\\lumo\\firma3"), w("12.12.2026")), w("C:\\lumo\\firma3\\backup12.12.2026.7z"));
    // A drive root already ends in a separator, so none is added before "backup".
    EXPECT_EQ(ArchiveName(w("C:\\"), w("12122026")), w("C:\\backup12122026.7z"));
}

struct StampCase {
    const char* locale;      // read with TFormatSettings::Create, or
    const char* dateFormat;  // a strftime date format when locale is null
    QDate date;
    const char* stamp;
};

TEST(DateStamp, IsTheShortDateWithoutSlashesOrBackslashes)
{
    // December 12 has equal day and month, so only March 5 shows the field order, as en_US's
    // "03052026" does.
    const QDate december12(2026, 12, 12), march5(2026, 3, 5);
    const StampCase cases[] = {
        {"pt_BR.UTF-8", nullptr, december12, "12122026"},
        {"pt_BR.UTF-8", nullptr, march5, "05032026"},
        {"de_DE.UTF-8", nullptr, december12, "12.12.2026"},  // its own separator stays
        {"de_DE.UTF-8", nullptr, march5, "05.03.2026"},
        {"en_US.UTF-8", nullptr, march5, "03052026"},         // month first
        {"C", nullptr, march5, "030526"},
        {nullptr, "%Y-%m-%d", march5, "2026-03-05"},
        {nullptr, "%-d/%-m/%y", march5, "5326"},
        {nullptr, "%d//%m//%Y", march5, "05032026"},          // adjacent "/" both go
        {nullptr, "%e.%m.%Y.", march5, "5.03.2026."},
        {nullptr, "", march5, "3526"},                        // the default m/d/yy
        // "\\" is a separator too: the stamp is part of a file name, never a path
        {"backslash.UTF-8", nullptr, march5, "05....03"},     // its d_fmt: %d\..\..\%m
        {nullptr, "%d\\%m\\%Y", march5, "05032026"},
        {nullptr, "%d\\..\\%m/../%y", march5, "05..03..26"},
    };
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.locale ? c.locale : c.dateFormat);
        // A locale name is read through Create; otherwise the strftime format is taken directly.
        const TFormatSettings settings = c.locale ? TFormatSettings::Create(c.locale)
                                                  : TFormatSettings::FromDateFormat(w(c.dateFormat));
        // The time of 23:59:59 does not show in the stamp, which is made from the date alone.
        EXPECT_EQ(DateStamp(QDateTime(c.date, QTime(23, 59, 59)), settings), w(c.stamp));
    }
}

// ---- the run, in-process against a Wine prefix of its own ----

// One program start up to the end of Application.Run, with the given arguments; every
// message box is answered with OK and recorded.
class BackupRunTest : public ::testing::Test {
protected:
    // Runs the program as main would: the command line with the program's name first, then the
    // main form, then the event loop. Standard error is captured throughout, and its lines are
    // kept in trace once Run returns.
    void start(const QStringList& arguments)
    {
        SetCommandLine(QStringList{QStringLiteral("backup-automatico")} + arguments);
        testkit::StderrCapture captured;
        dayBefore = QDateTime::currentDateTime();
        application->CreateForm(frmBackup);
        // Taken between CreateForm and Run, to show what the create handler left held and open.
        stateAfterCreate = {BackupArchive != nullptr, WaitWindow() != nullptr};
        application->Run();
        dayAfter = QDateTime::currentDateTime();
        trace = testkit::traceLines(captured.text());
    }

    // The run alone, as the form's create handler runs it and reports its error, with
    // the writer's save hooks: its outcome in outcome.
    void run(const QString& argument, sevenzip::SaveHooks hooks)
    {
        // Set although the argument is also passed directly, so code that reads the command line
        // sees the same value.
        SetCommandLine({QStringLiteral("backup-automatico"), argument});
        testkit::StderrCapture captured;
        dayBefore = QDateTime::currentDateTime();
        // Preset, so an error that RunHandled reports before RunBackup returns leaves the outcome
        // at roFailed.
        outcome = roFailed;
        Vcl::RunHandled([&] {
            // Every archive writer the run asks for is a 7z writer with the test's hooks.
            outcome = RunBackup(argument, [&] { return CreateArchiveWriter(CLSID_CFormat7z, hooks); });
        });
        stateAfterCreate = {BackupArchive != nullptr, WaitWindow() != nullptr};
        dayAfter = QDateTime::currentDateTime();
        trace = testkit::traceLines(captured.text());
    }

    // The archive the run writes into directory today (the day may turn during the run).
    QByteArray archiveIn(const QString& directory) const
    {
        // Tries the stamp of the start first, then of the end, since the date can change during a
        // run. If neither file exists, the end's path is returned anyway, and the checks on it
        // fail.
        for (const QDateTime& when : {dayBefore, dayAfter}) {
            const QByteArray path = prefix.hostPath(ArchiveName(directory, DateStamp(when)));
            if (QFile::exists(QFile::decodeName(path)))
                return path;
        }
        return prefix.hostPath(ArchiveName(directory, DateStamp(dayAfter)));
    }

    void TearDown() override
    {
        // Destroying the application closes its forms, so the expectation below checks that no
        // wait window outlived them.
        application.reset(); // the forms, and a wait window a failed run left open
        frmBackup = nullptr;
        EXPECT_EQ(WaitWindow(), nullptr);
        // Clears the writer so the next test's stateAfterCreate sees only its own run.
        BackupArchive = nullptr; // what the module's finalisation does at the program's end
    }

    // A company of the first layout, C:\lumo\firma3, with something for each kind of request
    // (shared tables, reports, users, templates, company tables, an XML folder); its items.
    QStringList writeFirstLayoutCompany() const
    {
        prefix.writeFile(w("C:\\lumo\\a.dbf"), "shared table");
        // Upper case, yet matched by the rukrel* mask: the archive keeps the file's own case, as
        // the returned item shows.
        prefix.writeFile(w("C:\\lumo\\RUKREL.DAT"), "reports");
        prefix.writeFile(w("C:\\lumo\\siuser.dat"), "users");
        prefix.writeFile(w("C:\\ruk\\RDBF\\r.fr3"), "template");
        prefix.writeFile(w("C:\\lumo\\firma3\\b.dbf"), "company table");
        prefix.writeFile(w("C:\\lumo\\firma3\\nfe\\n.xml"), "<nfe/>");
        // The items are in sorted QString order, with upper case before lower case, to compare
        // directly with archivePaths.
        return {w("lumo/RUKREL.DAT"), w("lumo/a.dbf"), w("lumo/firma3/b.dbf"), w("lumo/firma3/nfe/n.xml"),
                w("lumo/siuser.dat"), w("ruk/RDBF/r.fr3")};
    }

    // A new prefix for every test, so no file or link carries over.
    testkit::TempWinePrefix prefix;
    std::unique_ptr<TApplication> application = std::make_unique<TApplication>();
    // Answers every message box with OK and records its icon, title, text and the windows visible
    // at the time.
    testkit::DialogAnswerer answerer;
    QStringList trace;
    QDateTime dayBefore, dayAfter;
    TRunOutcome outcome = roFailed; // run()'s
    // Value-initialised, so both flags read false until start or run sets them.
    struct { bool writerHeld; bool waitWindowOpen; } stateAfterCreate{};
};

TEST_F(BackupRunTest, FirstLayoutCollectsThePlanIntoTheCompanyDirectory)
{
    QStringList items = writeFirstLayoutCompany();
    // Neither of these matches a row of firma3's plan, so neither may appear among the items.
    prefix.writeFile(w("C:\\lumo\\notes.txt"), "not in the plan");
    prefix.writeFile(w("C:\\lumo\\firma2\\other.dbf"), "another company");
    prefix.writeFile(w("C:\\lumo\\firma3\\cancel\\c.xml"), "<cancel/>");
    items.append(w("lumo/firma3/cancel/c.xml"));
    // Sorted again after the append, to keep the order archivePaths gives.
    items.sort();
    // Plan masks match only files directly in their directory, so this file stays out.
    prefix.writeFile(w("C:\\lumo\\firma3\\sub\\deep.dbf"), "below a plan directory");
    // A directory whose name fits *.dbf is not added either.
    prefix.makeDirectory(w("C:\\lumo\\firma3\\old.dbf")); // a directory named like the mask

    start({w("C:\\lumo\\firma3")});

    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].title, w("Information"));
    EXPECT_EQ(answerer.seen[0].text, w("Fim da Compressão"));
    EXPECT_TRUE(answerer.seen[0].visibleWindows.contains(w("Aguarde"))) << "the wait window stays open behind the message";
    // Each message box also goes to standard error, prefixed with its kind.
    EXPECT_EQ(trace, QStringList{w("information: Fim da Compressão")});
    EXPECT_EQ(frmBackup->Outcome, roSucceeded);
    // On success, the writer is released and the wait window closed before CreateForm returns.
    EXPECT_FALSE(stateAfterCreate.writerHeld);
    EXPECT_FALSE(stateAfterCreate.waitWindowOpen);

    const QByteArray archive = archiveIn(w("C:\\lumo\\firma3"));
    EXPECT_EQ(testkit::archivePaths(archive), items);
    EXPECT_TRUE(testkit::testArchive(archive).succeeded());
    EXPECT_FALSE(frmBackup->isVisible()) << "the show handler closes the form";
}

// A table written while the engine reads it may be stored torn: the run goes on as
// usual, names it on standard error and ends with 3. The others give no warning.
TEST_F(BackupRunTest, ATableChangedWhileReadIsNamedAndTheRunEndsWithThree)
{
    prefix.writeFile(w("C:\\lumo\\a.dbf"), "shared table");
    prefix.writeFile(w("C:\\lumo\\firma3\\notas.dbf"), QByteArray(200000, 'n'));
    prefix.writeFile(w("C:\\lumo\\firma3\\itens.dbf"), "items");
    sevenzip::SaveHooks writeWhileRead;
    // Called with the host path of each source as it is opened. Only notas.dbf is changed, by
    // appending, so its first 200000 bytes stay as they were.
    writeWhileRead.afterSourceOpened = [](const QByteArray& path) {
        if (path.endsWith("/notas.dbf")) {
            QFile table(QFile::decodeName(path));
            if (table.open(QIODevice::Append))
                table.write("a record more");
        }
    };

    run(w("C:\\lumo\\firma3"), writeWhileRead);

    EXPECT_EQ(trace, (QStringList{w("warning: \"C:\\lumo\\firma3\\notas.dbf\" changed while it was read; its copy may "
                                    "be inconsistent"),
                                  w("information: Fim da Compressão")}));
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, w("Fim da Compressão"));
    // The change is a warning, not a failure: the run still shows its usual final message.
    EXPECT_EQ(outcome, roSucceededWithWarnings);
    EXPECT_EQ(ExitCodeOf(outcome), 3);
    EXPECT_FALSE(stateAfterCreate.writerHeld);
    EXPECT_FALSE(stateAfterCreate.waitWindowOpen);

    const QByteArray archive = archiveIn(w("C:\\lumo\\firma3"));
    EXPECT_TRUE(testkit::testArchive(archive).succeeded());
    // The stored size must be the 200000 bytes the table had when it was opened, not the size
    // after the append.
    for (const testkit::ArchiveItem& item : testkit::listArchive(archive)) {
        if (item.value(w("Path")) == w("lumo/firma3/notas.dbf")) {
            EXPECT_EQ(item.value(w("Size")), w("200000")) << "stored as it was when opened";
        }
    }
}

TEST_F(BackupRunTest, SecondLayoutTakesTandelAndCompanyZero)
{
    prefix.writeFile(w("C:\\tandel\\t.dbf"), "shared");
    prefix.writeFile(w("C:\\tandel\\rukrel1"), "reports");
    prefix.writeFile(w("C:\\tandel\\x.dat"), "data");
    prefix.writeFile(w("C:\\tandel\\firma0\\z.dbf"), "company zero");
    prefix.writeFile(w("C:\\LUMO\\FIRMA3\\f.dbf"), "company");
    // XML folders are not part of the second layout, so this file stays out of the archive.
    prefix.writeFile(w("C:\\LUMO\\FIRMA3\\nfe\\n.xml"), "not in this plan");

    // The directory is given in upper case with no lowercase "lumo", which selects the second
    // layout.
    start({w("C:\\LUMO\\FIRMA3\\")}); // a trailing separator changes nothing

    EXPECT_EQ(frmBackup->Outcome, roSucceeded);
    // There is no \ruk\RDBF in this prefix, so no template is expected.
    EXPECT_EQ(testkit::archivePaths(archiveIn(w("C:\\LUMO\\FIRMA3"))),
              (QStringList{w("tandel/firma0/z.dbf"), w("tandel/firma3/f.dbf"), w("tandel/rukrel1"), w("tandel/t.dbf"),
                           w("tandel/x.dat")}));
}

TEST_F(BackupRunTest, HostPathArgumentIsTakenInItsWindowsForm)
{
    prefix.writeFile(w("C:\\lumo\\firma12\\b.dbf"), "company twelve");
    // A host path with a trailing "/" is taken as C:\lumo\firma12.
    start({QFile::decodeName(prefix.hostPath(w("C:\\lumo\\firma12"))) + u'/'});
    EXPECT_EQ(frmBackup->Outcome, roSucceeded);
    EXPECT_EQ(testkit::archivePaths(archiveIn(w("C:\\lumo\\firma12"))), QStringList{w("lumo/firma12/b.dbf")});
}

// A host path belongs to the drive that holds the directory itself, whatever links lead
// to it (the prefix also has Wine's usual Z: for the root): the argument through a link
// to drive_c; the prefix reached through a link, as a home under /var/home is; a link to
// drive_c whose own name says "lumo", to a company of the second product.
TEST_F(BackupRunTest, HostPathArgumentTakesTheDriveThatHoldsTheDirectory)
{
    const QStringList firma3Items = writeFirstLayoutCompany();
    prefix.writeFile(w("C:\\tandel\\t.dbf"), "shared table");
    prefix.writeFile(w("C:\\tandel\\firma1\\f.dbf"), "company table");
    const QByteArray root = prefix.root();
    // These links are: Z: as the host root, "empresa" as an absolute link to drive_c, "casa" as a
    // relative link back to the prefix root itself, and "lumo-dados" as a relative link to
    // drive_c.
    for (const auto& [target, link] : {std::pair<QByteArray, QByteArray>{"/", root + "/dosdevices/z:"},
                                       {prefix.driveC(), root + "/empresa"},
                                       {".", root + "/casa"},
                                       {"drive_c", root + "/lumo-dados"}})
        ASSERT_EQ(::symlink(target.constData(), link.constData()), 0) << link.constData();

    const struct {
        QByteArray argument;
        std::optional<QByteArray> winePrefix; // else the prefix's own path
        const char* directory;
        QStringList items;
    } cases[] = {
        {root + "/empresa/lumo/firma3", std::nullopt, "C:\\lumo\\firma3", firma3Items},
        {prefix.driveC() + "/lumo/firma3", root + "/casa", "C:\\lumo\\firma3", firma3Items},
        {root + "/lumo-dados/tandel/firma1/", std::nullopt, "C:\\tandel\\firma1",
         {w("ruk/RDBF/r.fr3"), w("tandel/firma1/f.dbf"), w("tandel/t.dbf")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        std::optional<testkit::ScopedEnv> prefixThroughLink;
        if (c.winePrefix)
            prefixThroughLink.emplace("WINEPREFIX", c.winePrefix);
        // start needs a new application each time, and a fresh answer list, so each case counts
        // only its own box.
        application = std::make_unique<TApplication>();
        answerer.seen.clear();
        start({QFile::decodeName(c.argument)});
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, w("Fim da Compressão"));
        EXPECT_EQ(frmBackup->Outcome, roSucceeded);
        const QByteArray archive = archiveIn(w(c.directory));
        EXPECT_EQ(testkit::archivePaths(archive), c.items);
        ::unlink(archive.constData());
    }
}

TEST_F(BackupRunTest, NoDirectoryOnlyAsksForIt)
{
    // Both no argument at all and one empty argument count as no directory.
    for (const QStringList& arguments : {QStringList{}, QStringList{QString()}}) {
        SCOPED_TRACE(arguments.size());
        answerer.seen.clear();
        start(arguments);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].title, w("Information"));
        EXPECT_EQ(answerer.seen[0].text, w("Favor informar o diretório"));
        // The request for a directory comes before the wait window opens.
        EXPECT_FALSE(answerer.seen[0].visibleWindows.contains(w("Aguarde")));
        EXPECT_EQ(trace, QStringList{w("information: Favor informar o diretório")});
        EXPECT_EQ(frmBackup->Outcome, roNoDirectory);
        EXPECT_FALSE(stateAfterCreate.writerHeld);
        EXPECT_FALSE(stateAfterCreate.waitWindowOpen);
        // A new application for the next start; TearDown destroys the last one.
        application = std::make_unique<TApplication>(); // the next start
    }
    // Nothing is written anywhere on drive C:.
    EXPECT_EQ(testkit::directoryEntries(prefix.driveC()), QList<QByteArray>{}) << "nothing written";
}

TEST_F(BackupRunTest, FailedSaveIsReportedAndLeavesWriterAndWaitWindow)
{
    prefix.writeFile(w("C:\\lumo\\a.dbf"), "shared table");

    // The directory firma9 does not exist, so the archive file cannot be created in it.
    start({w("C:\\lumo\\firma9")}); // no such company directory

    ASSERT_EQ(answerer.seen.size(), 1u);
    const testkit::SeenBox& report = answerer.seen[0];
    // Named with the stamp of the start.
    const QString archive = ArchiveName(w("C:\\lumo\\firma9"), DateStamp(dayBefore));
    EXPECT_EQ(report.icon, QMessageBox::Critical);
    // Error boxes carry the application's title, where the information boxes say "Information".
    EXPECT_EQ(report.title, application->Title());
    // Only the start and the final period are fixed; the system's reason in between varies.
    EXPECT_TRUE(report.text.startsWith(w("Cannot create file \"%1\". ").arg(archive))) << report.text.toStdString();
    EXPECT_TRUE(report.text.endsWith(u'.'));
    EXPECT_TRUE(report.visibleWindows.contains(w("Aguarde")));
    EXPECT_EQ(trace, QStringList{w("error: ") + report.text});
    EXPECT_EQ(frmBackup->Outcome, roFailed);
    EXPECT_TRUE(stateAfterCreate.writerHeld) << "kept until the module's finalisation";
    EXPECT_TRUE(stateAfterCreate.waitWindowOpen) << "open until the program ends";
    EXPECT_FALSE(frmBackup->isVisible()) << "the program ends as usual";
}

// An archive that fails its read-back check is a failed save: reported with the wait
// window behind, exit code 1, the earlier archive of the day as it was.
TEST_F(BackupRunTest, AnArchiveThatFailsItsCheckFailsTheRun)
{
    prefix.writeFile(w("C:\\lumo\\firma3\\notas.dbf"), QByteArray(50000, 'n'));
    // Named with today's stamp before the run, so the run's new archive has the same name as this
    // earlier one.
    const QString archiveName = ArchiveName(w("C:\\lumo\\firma3"), DateStamp(QDateTime::currentDateTime()));
    const QByteArray earlier = prefix.writeFile(archiveName, "the earlier archive of the day");
    testkit::TestHooks damage;
    // Gets the new archive's descriptor before its read-back check. XORing the byte eight bytes
    // before the end changes it, whatever its value, so the check fails.
    damage.beforeCheck = [](int fd) {
        const off_t headerByte = ::lseek(fd, 0, SEEK_END) - 8;
        char byte = 0;
        if (::pread(fd, &byte, 1, headerByte) == 1) {
            byte = char(byte ^ 0x55);
            (void)!::pwrite(fd, &byte, 1, headerByte);
        }
    };

    run(w("C:\\lumo\\firma3"), damage.hooks());

    ASSERT_EQ(answerer.seen.size(), 1u);
    const testkit::SeenBox& report = answerer.seen[0];
    EXPECT_EQ(report.icon, QMessageBox::Critical);
    EXPECT_EQ(report.text, w("The new archive \"%1\" failed its check: headers error.").arg(archiveName));
    EXPECT_TRUE(report.visibleWindows.contains(w("Aguarde")));
    EXPECT_EQ(outcome, roFailed);
    EXPECT_EQ(ExitCodeOf(outcome), 1);
    // The earlier archive of the day keeps its size and content.
    EXPECT_EQ(testkit::sizeAndHash(testkit::readHostFile(earlier)),
              testkit::sizeAndHash("the earlier archive of the day"));
    // The company directory still holds only the earlier archive and the table, so the failed run
    // leaves no file of its own behind.
    EXPECT_EQ(testkit::directoryEntries(prefix.hostPath(w("C:\\lumo\\firma3"))),
              (QList<QByteArray>{prefix.hostPath(archiveName).mid(prefix.hostPath(w("C:\\lumo\\firma3")).size() + 1),
                                 "notas.dbf"}));
}

// With WINEPREFIX unset and no ~/.wine, the host path of a company inside a prefix still
// takes the plan's shared folders (C:\lumo, C:\ruk\RDBF) from that prefix; with
// WINEPREFIX naming another prefix, too.
TEST_F(BackupRunTest, AHostPathArgumentTakesThePlanFromItsOwnPrefix)
{
    const QStringList items = writeFirstLayoutCompany();
    testkit::TempWinePrefix other;
    // If this file showed up among the items, the plan would have come from the wrong prefix.
    other.writeFile(w("C:\\lumo\\other.dbf"), "another prefix's table");
    // With HOME there and WINEPREFIX unset, the fallback $HOME/.wine does not exist.
    testkit::ScopedEnv home("HOME", prefix.root() + "/home");
    for (const std::optional<QByteArray>& winePrefix : {std::optional<QByteArray>(), std::optional(other.root())}) {
        SCOPED_TRACE(winePrefix.value_or("(unset)").toStdString());
        testkit::ScopedEnv variable("WINEPREFIX", winePrefix);
        // A fresh application and answer list for each setting.
        application = std::make_unique<TApplication>();
        answerer.seen.clear();
        start({QFile::decodeName(prefix.driveC() + "/lumo/firma3")});
        EXPECT_EQ(trace, QStringList{w("information: Fim da Compressão")});
        EXPECT_EQ(frmBackup->Outcome, roSucceeded);
        const QByteArray archive = archiveIn(w("C:\\lumo\\firma3"));
        EXPECT_EQ(testkit::archivePaths(archive), items);
        ::unlink(archive.constData());
    }
}

TEST_F(BackupRunTest, AWindowsPathWithoutItsPrefixFailsBeforeTheWriter)
{
    const QByteArray missing = prefix.root() + "/missing";
    // A prefix path that does not exist, so mapping C: fails.
    testkit::ScopedEnv variable("WINEPREFIX", missing);
    start({w("C:\\lumo\\firma3")});
    const QString text = w("No Wine prefix at \"%1\": set WINEPREFIX to the prefix that holds drive C:.")
                             .arg(QFile::decodeName(missing));
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, text);
    EXPECT_EQ(trace, QStringList{w("error: ") + text});
    EXPECT_EQ(frmBackup->Outcome, roFailed);
    // The failure comes before any writer is made or the wait window opens.
    EXPECT_FALSE(stateAfterCreate.writerHeld);
    EXPECT_FALSE(stateAfterCreate.waitWindowOpen);
    EXPECT_EQ(testkit::directoryEntries(prefix.driveC()), QList<QByteArray>{}) << "nothing written";
}

TEST_F(BackupRunTest, HostPathOnNoDriveFailsBeforeTheWriter)
{
    // This prefix has only C:, so no drive holds /srv.
    start({w("/srv/nowhere/firma3")});
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, w("The directory \"/srv/nowhere/firma3\" is on no drive of the Wine prefix."));
    // The error is shown before the wait window opens.
    EXPECT_FALSE(answerer.seen[0].visibleWindows.contains(w("Aguarde")));
    EXPECT_EQ(frmBackup->Outcome, roFailed);
    EXPECT_FALSE(stateAfterCreate.writerHeld);
    EXPECT_FALSE(stateAfterCreate.waitWindowOpen);
}

// A locale whose short date holds "\\" and "..": the archive is still a file of the company
// directory, not of a folder above it.
TEST_F(BackupRunTest, DateStampOfAnyLocaleNamesAFileOfTheCompanyDirectory)
{
    // Restores the global settings when the test ends, also when an ASSERT returns early.
    struct SavedSettings {
        TFormatSettings settings = FormatSettings;
        ~SavedSettings() { FormatSettings = settings; }
    } saved;
    // The test locale whose short date holds "\\" and "..", as DateStamp's cases show.
    FormatSettings = TFormatSettings::Create("backslash.UTF-8");
    // Guards the precondition: without the locale on LOCPATH, the stamp would hold no backslash
    // and the test would prove nothing.
    ASSERT_TRUE(DateTimeToString(FormatSettings.ShortDateFormat, QDateTime::currentDateTime()).contains(u'\\'))
        << "LOCPATH must hold backslash.UTF-8";
    prefix.writeFile(w("C:\\lumo\\firma3\\b.dbf"), "company table");

    start({w("C:\\lumo\\firma3")});

    EXPECT_EQ(frmBackup->Outcome, roSucceeded);
    const QByteArray archive = archiveIn(w("C:\\lumo\\firma3"));
    // Only the table and the archive are in the company directory, and C:\lumo holds nothing but
    // firma3, so nothing was written above it.
    EXPECT_EQ(testkit::directoryEntries(prefix.hostPath(w("C:\\lumo\\firma3"))),
              (QList<QByteArray>{"b.dbf", archive.mid(archive.lastIndexOf('/') + 1)}));
    EXPECT_EQ(testkit::directoryEntries(prefix.hostPath(w("C:\\lumo"))), QList<QByteArray>{"firma3"});
    // No shared table exists in this prefix, so the company table is the only item.
    EXPECT_EQ(testkit::archivePaths(archive), QStringList{w("lumo/firma3/b.dbf")});
}

// ---- the form ----

TEST_F(BackupRunTest, FormIsBuiltFromItsStoredLayout)
{
    // With no argument the run only asks for the directory, which is enough to build the form.
    start({});
    ASSERT_NE(frmBackup, nullptr);
    EXPECT_EQ(application->MainForm(), frmBackup);
    EXPECT_EQ(frmBackup->objectName(), w("frmBackup"));
    EXPECT_EQ(frmBackup->Caption(), w("Backup Automático"));
    EXPECT_EQ(frmBackup->ClientWidth(), 168);
    EXPECT_EQ(frmBackup->ClientHeight(), 111);
    EXPECT_EQ(frmBackup->Font()->Name(), w("Tahoma"));
    EXPECT_EQ(frmBackup->Font()->Height(), -11);
    ASSERT_NE(frmBackup->tab1, nullptr);
    EXPECT_EQ(frmBackup->tab1->Align(), alClient);
    EXPECT_EQ(frmBackup->tab1->geometry(), QRect(0, 0, 168, 111));
    EXPECT_EQ(frmBackup->tab1->LookAndFeel()->Kind(), lfOffice11);
    EXPECT_EQ(frmBackup->tab1->TabOrder(), 0);
    EXPECT_FALSE(frmBackup->tab1->TabStop());
    ASSERT_NE(frmBackup->cxLookAndFeelController1, nullptr);
    EXPECT_EQ(frmBackup->cxLookAndFeelController1->Kind(), lfOffice11);

    // the stored layout is exactly what the form writes of itself
    QFile file(QString::fromLocal8Bit(qgetenv("BACKUP_SOURCE_DIR")) + w("/resources/forms/Unit1.form"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The text writeLayout produces from the built form must equal the stored file byte for byte.
    EXPECT_EQ(StoredLayout::writeLayout(frmBackup), QString::fromUtf8(file.readAll()));
}

} // namespace
