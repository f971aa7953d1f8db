/*
 * Tests the application object and its dialogs on the offscreen platform. DialogAnswerer presses
 * the keys on the boxes, and StderrCapture collects the trace lines. The tests check how the title
 * is derived from the executable's file name and how messages get a closing full stop. They check
 * that reported errors show one critical box each while aborts show none, and the information
 * box's buttons and placement. They also cover how forms are created, owned and destroyed with the
 * application, including failures in a layout or in a create handler.
 */
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/sysutils/SysUtils.h"
#include "support/ArchiveTestKit.h" // QString printing
#include "support/DialogAnswerer.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

using testkit::DialogAnswerer;
using testkit::StderrCapture;
using testkit::traceLines;

// This is the executable's file name, which the TraceLine test expects as the prefix of each trace
// line.
QString programName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// ---- the title and the report's text ----

TEST(ApplicationTitle, IsTheFileNameUpToItsFirstDotFirstCharacterKept)
{
    // Each pair is an executable path and its expected title. Only the part of the name before its
    // first dot counts; its first character keeps its case and the rest are lowered, so
    // "BACKUP.EXE" gives "Backup". A leading dot gives an empty title.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/backup-automatico", "backup-automatico"},
        {"/opt/lumo/BACKUP.EXE", "Backup"},
        {"/opt/lumo/Backup.Automatico.exe", "Backup"},       // the first dot ends it
        {"/opt/lumo.d/bin/BKP", "Bkp"},                      // a dot in a folder does not count
        {"/opt/ÉCOLE.bin", "École"},
        {"/opt/.hidden", ""},
        {"backup", "backup"},
        {"", ""},
    };
    for (const auto& [exe, title] : cases) {
        // All cases share one EXPECT, so SCOPED_TRACE names the failing path in the message.
        SCOPED_TRACE(exe);
        EXPECT_EQ(TApplication::TitleOf(QString::fromUtf8(exe)), QString::fromUtf8(title));
    }
}

TEST(ErrorReportText, AppendsAFullStopAfterCharactersAboveIt)
{
    // A full stop is expected only when the last character sorts above '.', as letters, digits and
    // '/' do. ',' '-' '!' ')', space and newline sort below it and are kept as they are, and text
    // that is empty or only blanks becomes "Unknown error.".
    const std::pair<const char*, const char*> cases[] = {
        {"Error loading library 7z.so", "Error loading library 7z.so."},
        {"7z.so is not a 7z library", "7z.so is not a 7z library."},
        {"Fim da Compressão", "Fim da Compressão."},
        {"code 9", "code 9."},
        {"ends in slash/", "ends in slash/."},            // "/" comes after "."
        {"done.", "done."},
        {"comma,", "comma,"},
        {"dash-", "dash-"},
        {"bang!", "bang!"},
        {"paren)", "paren)"},
        {"blank ", "blank "},
        {"line\n", "line\n"},
        {"", "Unknown error."},                           // never an empty box
        {" ", "Unknown error."},                          // nor one that looks empty
        {"\t\n", "Unknown error."},
    };
    for (const auto& [message, text] : cases) {
        SCOPED_TRACE(message);
        EXPECT_EQ(TApplication::ErrorReportText(QString::fromUtf8(message)), QString::fromUtf8(text));
    }
}

// ---- the standard error report ----

class ApplicationTest : public ::testing::Test {
protected:
    // Each test gets its own application, and the forms it owns go with it.
    TApplication application;
};

TEST_F(ApplicationTest, ErrorReportIsAnErrorBoxCaptionedWithTheTitle)
{
    // Both must exist before ShowException: the answerer's timer is what dismisses the modal box,
    // and the capture must be in place when the trace line is written.
    DialogAnswerer answerer;
    StderrCapture captured;
    application.ShowException(Exception(QStringLiteral("Error loading library 7z.so")));
    const QString trace = captured.text();

    ASSERT_EQ(answerer.seen.size(), 1u);
    const testkit::SeenBox& box = answerer.seen[0];
    EXPECT_EQ(box.title, application.Title());
    // The title must match what TitleOf derives from this test program's own path.
    EXPECT_EQ(box.title, TApplication::TitleOf(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(box.text, QStringLiteral("Error loading library 7z.so."));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(box.applicationModal);
    // The trace line carries the same text as the box, full stop included.
    EXPECT_EQ(traceLines(trace), QStringList{QStringLiteral("error: Error loading library 7z.so.")});
}

TEST_F(ApplicationTest, AbortIsNotReported)
{
    DialogAnswerer answerer;
    StderrCapture captured;
    // Neither an EAbort passed directly nor one raised by Abort and caught may produce a box or a
    // trace line.
    application.ShowException(EAbort());
    try {
        Abort();
    } catch (...) {
        application.HandleException();
    }
    // Pending events, the answerer's timer among them, run before the check that nothing was seen.
    QCoreApplication::processEvents(); // a box would have been seen by now
    EXPECT_TRUE(answerer.seen.empty());
    EXPECT_EQ(traceLines(captured.text()), QStringList());
}

TEST_F(ApplicationTest, HandleExceptionReportsEveryKind)
{
    DialogAnswerer answerer;
    StderrCapture captured;
    // Each raise runs in its own try, so HandleException is always called from inside a catch
    // block.
    const auto report = [&](const std::function<void()>& raise) {
        try {
            raise();
        } catch (...) {
            application.HandleException();
        }
    };
    report([] { throw Exception(QStringLiteral("Cannot create file \"C:\\x\\b.7z\". No such file or directory")); });
    report([] { throw std::runtime_error("bad thing"); });
    // An int is neither an Exception nor a std::exception, yet it still gets a box, with the text
    // "Unknown error.".
    report([] { throw 42; });
    ASSERT_EQ(answerer.seen.size(), 3u);
    EXPECT_EQ(answerer.seen[0].text, QStringLiteral("Cannot create file \"C:\\x\\b.7z\". No such file or directory."));
    EXPECT_EQ(answerer.seen[1].text, QStringLiteral("bad thing."));
    EXPECT_EQ(answerer.seen[2].text, QStringLiteral("Unknown error."));
    // Three reports give three trace lines, one per error.
    EXPECT_EQ(traceLines(captured.text()).size(), 3);
}

// ---- the information dialog ----

TEST_F(ApplicationTest, InformationDialogHasOneDefaultOkButton)
{
    DialogAnswerer answerer;
    StderrCapture captured;
    ShowInformation(QStringLiteral("Fim da Compressão"));
    const QString trace = captured.text();

    ASSERT_EQ(answerer.seen.size(), 1u);
    const testkit::SeenBox& box = answerer.seen[0];
    EXPECT_EQ(box.title, QStringLiteral("Information"));
    EXPECT_EQ(box.text, QStringLiteral("Fim da Compressão"));
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(box.defaultButton, QStringLiteral("OK"));
    EXPECT_EQ(box.escapeButton, QStringLiteral("OK"));
    EXPECT_TRUE(box.applicationModal);
    // The frame's centre may differ from the primary screen's available centre by at most 4
    // pixels, counting x and y together. That is the primary monitor, not the area both configured
    // monitors span.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((box.frame.center() - screen.center()).manhattanLength(), 4) << "centred on the screen";
    EXPECT_EQ(traceLines(trace), QStringList{QStringLiteral("information: Fim da Compressão")});
}

TEST_F(ApplicationTest, EscAndTheCloseBoxDismissTheInformationDialog)
{
    {
        DialogAnswerer answerer(Qt::Key_Escape);
        // With the Escape answerer, the call returning at all shows that Esc dismissed the box.
        ShowInformation(QStringLiteral("Favor informar o diretório")); // returns: Esc closed it
        EXPECT_EQ(answerer.seen.size(), 1u);
    }
    {
        DialogAnswerer answerer;
        // Closing the box from onBox stands in for the window's close button; poll then finds the
        // box hidden and sends no key.
        answerer.onBox = [](QMessageBox* box) { box->close(); };
        ShowInformation(QStringLiteral("Favor informar o diretório"));
        EXPECT_EQ(answerer.seen.size(), 1u);
    }
}

TEST(TraceLine, IsOneLineWhateverTheText)
{
    StderrCapture captured;
    // Newline, CRLF and a lone CR are each expected to become one space, so the trace stays on a
    // single line.
    WriteTraceLine(QStringLiteral("error"), QStringLiteral("first\nsecond\r\nthird\rend"));
    EXPECT_EQ(captured.text(), programName() + QStringLiteral(": error: first second third end\n"));
}

// ---- the forms it owns ----

TEST(ApplicationOwnedForms, AreDestroyedWithTheApplicationInTheOrderTheyWereCreated)
{
    QStringList destroyed;
    QPointer<TForm> early;
    {
        TApplication application;
        EXPECT_EQ(Application, &application);
        TForm* mainForm = nullptr;
        // CreateForm with the application's first form makes that form the main form.
        application.CreateForm(mainForm); // as the program makes its main form
        QObject::connect(mainForm, &QObject::destroyed, [&destroyed] { destroyed.append(QStringLiteral("main")); });
        for (const char* name : {"first", "early", "last"}) {
            // These forms are created with the application as owner rather than through
            // CreateForm.
            TForm* form = TForm::Create<TForm>(&application); // as the wait window is made
            QObject::connect(form, &QObject::destroyed,
                             [&destroyed, name = QString::fromLatin1(name)] { destroyed.append(name); });
            if (QByteArray(name) == "early")
                early = form;
        }
        // A form deleted early is reported first and must not be destroyed again at teardown. The
        // expected order then shows the main form before the others, which follow in creation
        // order.
        delete early.data(); // destroyed before the application: nothing left to do for it
    }
    EXPECT_EQ(destroyed, (QStringList{QStringLiteral("early"), QStringLiteral("main"), QStringLiteral("first"),
                                      QStringLiteral("last")}));
    // The Application global must be cleared when the application goes.
    EXPECT_EQ(Application, nullptr);
}

// ---- forms ----

// A form whose layout and create handler a test chooses.
class TfrmProbe : public TForm {
    Q_OBJECT
public:
    // The form is built with layoutFile as it stands, so useLayout must run before CreateForm.
    explicit TfrmProbe(QObject* Owner) : TForm(Owner, layoutFile) {}
    static inline QString layoutFile;
    // These are static because CreateForm builds the form without test arguments. TearDown clears
    // createError so it does not carry into later tests.
    static inline QString createError; // thrown by FormCreate when not empty
    bool created = false;

public slots:
    void FormCreate(QObject*)
    {
        created = true;
        if (!createError.isEmpty())
            throw Exception(createError);
    }
    // Closing on show lets Run end with nobody pressing anything.
    void FormShow(QObject*) { Close(); }
};

class ApplicationFormsTest : public ApplicationTest {
protected:
    void useLayout(const QByteArray& text)
    {
        QFile file(directory.filePath(QStringLiteral("probe.form")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        TfrmProbe::layoutFile = file.fileName();
    }
    void TearDown() override { TfrmProbe::createError.clear(); }

    QTemporaryDir directory;
    // OnCreate and OnShow name TfrmProbe's slots, which the test expects to run on those events.
    static constexpr const char* kLayout = "object frmProbe: TfrmProbe\n"
                                           "  Caption = 'Probe'\n"
                                           "  OnCreate = FormCreate\n"
                                           "  OnShow = FormShow\n"
                                           "end\n";
};

TEST_F(ApplicationFormsTest, FirstFormIsTheMainFormAndRunEndsWhenItCloses)
{
    useLayout(kLayout);
    TfrmProbe* first = nullptr;
    TfrmProbe* second = nullptr;
    application.CreateForm(first);
    // The second CreateForm must leave the first form as the main form.
    application.CreateForm(second);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->created);
    EXPECT_EQ(first->Caption(), QStringLiteral("Probe"));
    EXPECT_EQ(application.MainForm(), first);
    application.Run(); // shows the main form, whose show handler closes it
    EXPECT_TRUE(application.Terminated());
    EXPECT_FALSE(first->isVisible());
}

TEST_F(ApplicationFormsTest, ErrorInTheCreateHandlerIsReportedAndCreationGoesOn)
{
    useLayout(kLayout);
    TfrmProbe::createError = QStringLiteral("Probe failed");
    DialogAnswerer answerer;
    TfrmProbe* form = nullptr;
    application.CreateForm(form);
    ASSERT_EQ(answerer.seen.size(), 1u);
    // The handler's exception is shown as a box with a full stop added, yet CreateForm returns
    // normally and still sets form.
    EXPECT_EQ(answerer.seen[0].text, QStringLiteral("Probe failed."));
    EXPECT_EQ(answerer.seen[0].title, application.Title());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(application.MainForm(), form);
    QPointer<TfrmProbe> guard = form;
    application.Run();
    EXPECT_FALSE(form->isVisible());
    // A QPointer becomes null when its form is deleted; here the form must still exist after Run.
    EXPECT_TRUE(guard) << "the application still owns it";
}

TEST_F(ApplicationFormsTest, BrokenLayoutLeavesNoFormAndReachesTheCaller)
{
    // An unknown property makes this layout fail to load.
    useLayout("object frmProbe: TfrmProbe\n  NoSuchSetting = 1\nend\n");
    DialogAnswerer answerer;
    TfrmProbe* form = nullptr; // set while the form is built, null again after the failure
    // The ELayoutError must reach the caller instead of being shown, which is why answerer.seen
    // stays empty.
    EXPECT_THROW(application.CreateForm(form), ELayoutError);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(application.MainForm(), nullptr);
    application.Run(); // no main form: returns at once
    EXPECT_TRUE(answerer.seen.empty());
}

TEST_F(ApplicationFormsTest, FormsGoWithTheApplication)
{
    useLayout(kLayout);
    QPointer<TfrmProbe> guard;
    {
        TApplication own;
        TfrmProbe* form = nullptr;
        own.CreateForm(form);
        guard = form;
        ASSERT_TRUE(guard);
    }
    // Leaving the block destroyed the own application and, with it, the form, so the QPointer is
    // null.
    EXPECT_FALSE(guard);
}

TEST_F(ApplicationTest, InitializeMakesWinesTahomaAvailable)
{
    // The test is skipped when the font file is absent, since Tahoma is expected to come from it.
    if (!QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")))
        GTEST_SKIP() << "fonts-wine is not installed";
    application.Initialize();
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Tahoma")));
}

} // namespace

#include "application_test.moc"
