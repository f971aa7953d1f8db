#pragma once
// The backup form and the backup run: the form's create handler collects the files of
// the company's product layout into one dated 7z archive in the company directory.
#include "BackupPlan.h"
#include "platform/controls/LookAndFeel.h"
#include "platform/controls/TabControl.h"
#include "platform/vcl/Forms.h"
#include <QString>
#include <functional>
#include <memory>

// How the run ended, and the program's exit code for it: 0 done, 1 failed, 2 no
// directory given, 3 done with a warning named on stderr (a source changed while it
// was read, the archive's directory could not be flushed to the disk).
enum TRunOutcome { roFailed, roSucceeded, roNoDirectory, roSucceededWithWarnings };
int ExitCodeOf(TRunOutcome outcome);

// The run's archive writer: the 7z format's, over the engine library.
std::shared_ptr<I7zOutArchive> NewBackupWriter();

// The backup run of the company directory named by argument (Windows or host form): the
// files of its product layout, collected into one dated 7z archive in it while the wait
// window shows, and a message when it is done. Returns how it ended; a failure is raised
// as an exception, with the wait window left open. newWriter makes the writer (a test
// gives one with its hooks).
TRunOutcome RunBackup(const QString& argument,
                      const std::function<std::shared_ptr<I7zOutArchive>()>& newWriter = NewBackupWriter);

class TfrmBackup : public TForm {
    Q_OBJECT
    Q_PROPERTY(TcxTabControl* tab1 MEMBER tab1)
    Q_PROPERTY(TcxLookAndFeelController* cxLookAndFeelController1 MEMBER cxLookAndFeelController1)

public:
    explicit TfrmBackup(QObject* Owner);

    TcxTabControl* tab1 = nullptr;
    TcxLookAndFeelController* cxLookAndFeelController1 = nullptr;

    // roFailed until the run has ended well (with or without warnings) or found no
    // directory to back up.
    TRunOutcome Outcome = roFailed;

public slots:
    // Runs the backup of the program's argument.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
};

extern TfrmBackup* frmBackup;

// The run's writer, from its creation to the end of a run that went well; after a
// failure it keeps the writer until the program ends.
extern std::shared_ptr<I7zOutArchive> BackupArchive;
