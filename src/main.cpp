// The program entry: one start is one backup run of the company directory named by
// the first argument.
#include "Unit1.h"
#include "platform/files/WinPath.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/RuntimeDirectory.h"
#include "platform/sysutils/SysUtils.h"
#include "platform/vcl/WindowSystem.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Under cron Qt would warn of a missing runtime directory before the run's first line:
    // standard error carries the program's own lines only.
    Vcl::TRuntimeDirectory runtimeDirectory;
    // Qt sees none of the user's arguments, and a platform it can open: without a display
    // (a timer, cron) it would abort before the run, or wait for good on an X server that
    // does not answer. Then no window is shown and no dialog waits for anyone.
    Vcl::TQtCommandLine qtCommandLine(argc > 0 ? argv[0] : "backup-automatico");
    QApplication qtApplication(qtCommandLine.argc(), qtCommandLine.argv());
    Vcl::ReleaseDisplayProbe();
    Vcl::SetWindowless(!Vcl::PlatformShowsWindows());

    // File names are bytes: an argument that is not UTF-8 must reach the file layer intact.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(files::decodeFileName(QByteArray(argv[i])));
    SetCommandLine(arguments);

    int exitCode = ExitCodeOf(roFailed);
    {
        TApplication application;
        try {
            Application->Initialize();
            Application->MainFormOnTaskBar = true;
            Application->CreateForm(frmBackup);
            Application->Run();
        } catch (...) {
            Application->HandleException(); // the form's own layout could not be read
        }
        if (frmBackup)
            exitCode = ExitCodeOf(frmBackup->Outcome);
    } // the application destroys its forms, the wait window among them
    frmBackup = nullptr;
    // BackupArchive, still holding the writer after a failed run, is released when the
    // module's statics go, after the windows: the engine library is unloaded last.
    return exitCode;
}
