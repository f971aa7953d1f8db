#pragma once
// The backup form and the backup run: the form's create handler collects the files of
// the company's product layout into one dated 7z archive in the company directory.
#include "platform/controls/LookAndFeel.h"
#include "platform/controls/TabControl.h"
#include "platform/sevenzip/SevenZip.h"
#include "platform/vcl/Forms.h"
#include "platform/sysutils/SysUtils.h"
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

// The two products: the first keeps its data under \lumo, the second under \tandel.
enum TProductLayout { plLumo, plTandel };

// What the run takes from its argument.
struct TBackupArgument {
    QString Directory;     // the company directory in Windows form, no trailing "\" but for a drive root
    QString DrivePrefix;   // its first two characters ("C:")
    QString CompanySuffix; // the digits that end its last component, else that component's last character
    TProductLayout Layout; // plLumo when it contains "lumo" (with case), else plTandel
};

// One add request of a plan: every file of Directory matching Mask, stored under Folder.
struct TAddRequest {
    QString Directory;
    QString Folder;
    QString Mask;
    bool operator==(const TAddRequest&) const = default;
};

// The argument in Windows form: a drive path ("C:\lumo\firma3", "/" read as "\") or a
// "\" path stays as given; a host path (absolute, or relative to the working directory)
// becomes the Windows path the Wine prefix's drives give it, or Exception when no
// drive reaches it. Trailing separators are dropped, except for a drive root.
QString WindowsFormOfArgument(const QString& argument);

// The values taken from a Windows-form argument.
TBackupArgument BackupArgumentOf(const QString& windowsDirectory);

// The layout's add requests, in the order the run makes them.
std::vector<TAddRequest> BackupPlan(const TBackupArgument& argument);

// Adds the files of the layout's requests to archive's batch, in the run's order.
void AddBackupPlan(I7zOutArchive& archive, const TBackupArgument& argument);

// The short date of now by the user's pattern, every "/" and "\" removed.
QString DateStamp(const QDateTime& now, const TFormatSettings& settings = FormatSettings);

// directory + "\backup" + date stamp + ".7z".
QString ArchiveName(const QString& directory, const QString& dateStamp);

// How the run ended, and the program's exit code for it: 0 done, 1 failed, 2 no
// directory given, 3 done but a source changed while it was read.
enum TRunOutcome { roFailed, roSucceeded, roNoDirectory, roSucceededWithChanges };
int ExitCodeOf(TRunOutcome outcome);

class TfrmBackup : public TForm {
    Q_OBJECT
    Q_PROPERTY(TcxTabControl* tab1 MEMBER tab1)
    Q_PROPERTY(TcxLookAndFeelController* cxLookAndFeelController1 MEMBER cxLookAndFeelController1)

public:
    explicit TfrmBackup(QObject* Owner);

    TcxTabControl* tab1 = nullptr;
    TcxLookAndFeelController* cxLookAndFeelController1 = nullptr;

    // roFailed until the run has ended well (with or without sources that changed while
    // they were read) or found no directory to back up.
    TRunOutcome Outcome = roFailed;

public slots:
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
};

extern TfrmBackup* frmBackup;

// The run's writer, from its creation to the end of a run that went well; after a
// failure it keeps the writer until the program ends.
extern std::shared_ptr<I7zOutArchive> BackupArchive;
