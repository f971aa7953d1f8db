#pragma once
// The company's backup plan: what the run takes from its argument, the two product
// layouts' add requests, the date stamp and the archive's name. No widgets: the backup
// run and the archives program share this one definition.
#include "platform/sevenzip/SevenZip.h"
#include "platform/sysutils/SysUtils.h"
#include <QDateTime>
#include <QString>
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

// The argument in Windows form, and the Wine prefix of the run: every later mapping of
// a Windows-form path to a host path (the plan's directories, the archive) goes through
// that prefix. A drive path ("C:\lumo\firma3", "/" read as "\") stays as given and
// takes WINEPREFIX, else ~/.wine: Exception naming that prefix when it does not exist,
// has no dosdevices folder or no link for the drive. A "\" path stays as given. A host
// path (absolute, or relative to the working directory) takes the prefix that holds it,
// whatever WINEPREFIX says (outside every prefix, WINEPREFIX's or ~/.wine as above), and
// becomes the Windows path that prefix's drives give it, or Exception when no drive
// reaches it. Trailing separators are dropped, except for a drive root.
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

