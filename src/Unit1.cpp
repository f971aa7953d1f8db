// The backup form and the backup run it starts.
#include "Unit1.h"

#include "platform/vcl/Dialogs.h"
#include "utiAguardeGeral.h"

TfrmBackup* frmBackup = nullptr;
std::shared_ptr<I7zOutArchive> BackupArchive;

// Each outcome has its own code; roFailed, and any value outside the four, falls through to 1. For
// example, roSucceededWithWarnings gives 3.
int ExitCodeOf(TRunOutcome outcome)
{
    switch (outcome) {
    case roSucceeded: return 0;
    case roNoDirectory: return 2;
    case roSucceededWithWarnings: return 3;
    case roFailed: break;
    }
    return 1;
}

std::shared_ptr<I7zOutArchive> NewBackupWriter()
{
    return CreateArchiveWriter(CLSID_CFormat7z);
}

TRunOutcome RunBackup(const QString& argument, const std::function<std::shared_ptr<I7zOutArchive>()>& newWriter)
{
    if (argument.isEmpty()) {
        ShowInformation(QStringLiteral("Favor informar o diretório"));
        return roNoDirectory;
    }
    // This runs before a writer exists. It picks the Wine prefix that every later path mapping
    // goes through, and a bad argument throws here, before the wait window opens.
    const TBackupArgument values = BackupArgumentOf(WindowsFormOfArgument(argument));

    std::shared_ptr<I7zOutArchive> archive = newWriter();
    BackupArchive = archive;
    ShowWaitWindow(QStringLiteral("Realizando Backup"), true);
    AddBackupPlan(*archive, values);
    // The stamp is taken after collection, when the name is made. The archive lands in the company
    // directory itself: Directory + "\backup" + stamp + ".7z".
    const QString archiveName = ArchiveName(values.Directory, DateStamp(QDateTime::currentDateTime()));
    archive->SaveArchive(archiveName);
    // A table written while it was read may be stored torn: named, and the run says so.
    QStringList warnings;
    for (const QString& source : archive->SourcesChangedWhileRead())
        warnings.append(QStringLiteral("\"%1\" changed while it was read; its copy may be inconsistent").arg(source));
    // An empty text means the folder was flushed.
    if (const QString error = archive->DirectoryNotFlushed(); !error.isEmpty())
        warnings.append(QStringLiteral("\"%1\" is in place, but its folder could not be flushed to the disk (%2): "
                                       "a power cut may still lose it")
                            .arg(archiveName, error));
    for (const QString& warning : warnings)
        WriteTraceLine(QStringLiteral("warning"), warning);
    ShowInformation(QStringLiteral("Fim da Compressão"));
    ShowWaitWindow(QString());
    BackupArchive = nullptr;
    // Either kind of warning turns a finished run into roSucceededWithWarnings, which is exit code
    // 3.
    return warnings.isEmpty() ? roSucceeded : roSucceededWithWarnings;
}

TfrmBackup::TfrmBackup(QObject* Owner) : TForm(Owner, QStringLiteral(":/forms/Unit1.form")) {}

void TfrmBackup::FormCreate(QObject* /*Sender*/)
{
    // If RunBackup throws, the assignment below never happens, so Outcome keeps roFailed.
    Outcome = roFailed;
    Outcome = RunBackup(ParamStr(1));
}

void TfrmBackup::FormShow(QObject* /*Sender*/)
{
    // The run has already finished inside FormCreate, so the form closes as soon as it shows.
    Close();
}
