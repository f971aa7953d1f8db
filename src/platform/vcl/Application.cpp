// The application object over QApplication.
#include "platform/vcl/Application.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/sysutils/SysUtils.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QWidget>

TApplication* Application = nullptr;

TApplication::TApplication()
{
    Application = this;
    // The program ends when its main form closes, not when its last window does: the
    // wait window may outlive a failed run.
    QApplication::setQuitOnLastWindowClosed(false);
    // The hooks capture this object, so the destructor clears them together with the exception
    // handler; otherwise a form could still call into an application that no longer exists.
    TForm::MainFormHook = [this] { return MainForm(); };
    TForm::TerminateHook = [this] { Terminate(); };
    Vcl::SetExceptionHandler([this](const Exception& error) { ShowException(error); });
}

TApplication::~TApplication()
{
    // Only the object that is still the global one resets the shared hooks. An older application
    // that a newer one replaced leaves the newer one's hooks in place.
    if (Application == this) {
        Application = nullptr;
        TForm::MainFormHook = nullptr;
        TForm::TerminateHook = nullptr;
        Vcl::SetExceptionHandler(nullptr);
    }
}

void TApplication::Initialize()
{
    RegisterWineFonts(); // forms ask for Tahoma
}

void TApplication::Run()
{
    if (!fMainForm)
        return;
    fMainForm->show();
    // Terminate may already have run, before Run or while the main form was shown. fLoop is still
    // null then, so that call only set fTerminated, and no loop is entered.
    if (fTerminated)
        return;
    QEventLoop loop;
    // fLoop is non-null only while exec runs, so Terminate can quit exactly this loop; at any
    // other time it only sets the flag.
    fLoop = &loop;
    loop.exec();
    fLoop = nullptr;
}

void TApplication::Terminate()
{
    fTerminated = true;
    if (fLoop)
        fLoop->quit();
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString TApplication::ExeName()
{
    return QFile::decodeName(host::ProgramPath());
}

QString TApplication::Title() const
{
    return TitleOf(ExeName());
}

QString TApplication::TitleOf(const QString& exeName)
{
    QString name = host::ExtractFileName(exeName);
    // The name is cut at its first dot, and the rest is lowered after the first character:
    // "/usr/bin/MYTOOL.bin" gives "MYTOOL", then "Mytool".
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

QString TApplication::ErrorReportText(const QString& message)
{
    if (message.trimmed().isEmpty()) // never an empty box
        return QStringLiteral("Unknown error.");
    // This compares character codes. "Done" ends in 'e', which is above '.', so it becomes
    // "Done."; "Done.", "Done!" and "Done)" end in codes at or below '.' and stay as they are.
    if (message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void TApplication::ShowException(const Exception& error)
{
    if (dynamic_cast<const EAbort*>(&error))
        return;
    ShowErrorBox(ErrorReportText(error.Message), Title());
}

void TApplication::HandleException()
{
    try {
        // Rethrowing the active exception lets the catch clauses sort it by type; without an
        // active exception this throw ends the program.
        throw;
    } catch (const Exception& error) {
        ShowException(error);
    } catch (const std::exception& error) {
        ShowException(Exception(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        // An exception of any other type carries no text, so the report reads "Unknown error.".
        ShowException(Exception(QString()));
    }
}
