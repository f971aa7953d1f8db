#pragma once
// A company given as the backup's argument, and the archives the backup left in its
// directory.
#include "BackupPlan.h"
#include "archives/ArchiveStamps.h"
#include <QByteArray>
#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

struct TCompany {
    QString Directory;      // Windows form, as the backup resolves its argument
    QByteArray HostDirectory;
    TBackupArgument Values; // what the backup run takes from it: its plan among them
};

// Resolves a COMPANY argument by the backup's own code. Exception when no drive
// reaches it or the directory is not there.
TCompany ResolveCompany(const QString& argument);

struct TCompanyArchive {
    QString FileName;     // "backup12122026.7z"
    QByteArray HostPath;
    QString DisplayPath;  // Windows form, as the backup names it
    QString Stamp;
    QDate Date;           // invalid for a name whose stamp is no date
    uint64_t Size = 0;
    int64_t ModifiedSeconds = 0; // the file's own time, Unix seconds
};

struct TArchiveListing {
    // The company's archives: regular files directly in the directory (no links, no
    // directories) named "backup" + a stamp that is a date + ".7z"; newest first.
    std::vector<TCompanyArchive> Dated;
    // Regular files named "backup" + something + ".7z" whose stamp is no date: shown,
    // never deleted. In name order.
    std::vector<TCompanyArchive> Undated;
};

// Exception "Cannot list directory "<directory>". <system message>" when the directory
// cannot be read to its end.
TArchiveListing ListCompanyArchives(const TCompany& company, const TStampCalendar& calendar);

// The archive named by its stamp as written in its name ("12122026"), if it is one of
// the company's archives.
const TCompanyArchive* ArchiveWithStamp(const TArchiveListing& listing, const QString& stamp);
