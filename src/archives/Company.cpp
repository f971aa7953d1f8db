// A company given as the backup's argument, and the archives the backup left in its directory.
#include "archives/Company.h"
#include "platform/files/DirectoryReader.h"
#include "platform/files/SystemError.h"
#include "platform/files/WinPath.h"
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

TCompany ResolveCompany(const QString& argument)
{
    TCompany company;
    // Directory keeps the Windows form used in messages and display paths, while HostDirectory,
    // filled in only after the check below, is the path the system calls use.
    company.Directory = WindowsFormOfArgument(argument);
    company.Values = BackupArgumentOf(company.Directory);
    const std::optional<QByteArray> host = files::hostPathOf(company.Directory);
    struct stat status;
    // A missing host path, a failing stat and a path that is not a directory all end in the same
    // exception, so a company is resolved only when its directory can be listed.
    if (!host || ::stat(host->constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw Exception(QStringLiteral("The company directory \"%1\" does not exist").arg(company.Directory));
    company.HostDirectory = *host;
    return company;
}

TArchiveListing ListCompanyArchives(const TCompany& company, const TStampCalendar& calendar)
{
    TArchiveListing listing;
    files::DirectoryReader reader(company.HostDirectory);
    // The loop also ends on a read error, which is why reader.error() is checked after it rather
    // than inside.
    while (const std::optional<QByteArray> entry = reader.next()) {
        const QString name = files::decodeFileName(*entry);
        const std::optional<QString> stamp = StampOfArchiveName(name);
        if (!stamp)
            continue;
        struct stat status;
        // The entry is examined relative to the open directory and without following links, so a
        // symlink is judged as a link and not by its target.
        if (::fstatat(reader.fd(), entry->constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue; // a link or a directory named like an archive is none of ours
        TCompanyArchive archive;
        archive.FileName = name;
        archive.HostPath = host::IncludeTrailingPathDelimiter(company.HostDirectory) + *entry;
        archive.DisplayPath = ArchiveName(company.Directory, *stamp);
        archive.Stamp = *stamp;
        archive.Size = uint64_t(status.st_size);
        archive.ModifiedSeconds = status.st_mtim.tv_sec;
        // A stamp the calendar cannot turn into a date sends the file to Undated, which prune
        // never touches.
        if (const std::optional<QDate> date = calendar.DateOf(*stamp)) {
            archive.Date = *date;
            listing.Dated.push_back(std::move(archive));
        } else {
            listing.Undated.push_back(std::move(archive));
        }
    }
    // A listing cut short by an error is never returned: a partial listing could hide archives
    // from the commands.
    if (reader.error() != 0)
        throw Exception(QStringLiteral("Cannot list directory \"%1\". %2")
                            .arg(company.Directory, files::SysErrorMessage(reader.error())));
    // Sorting by date alone leaves the order of two archives of the same date unspecified, since
    // std::sort is not stable.
    std::sort(listing.Dated.begin(), listing.Dated.end(),
              [](const TCompanyArchive& a, const TCompanyArchive& b) { return a.Date > b.Date; });
    std::sort(listing.Undated.begin(), listing.Undated.end(),
              [](const TCompanyArchive& a, const TCompanyArchive& b) { return a.FileName < b.FileName; });
    return listing;
}

// Only Dated archives are searched and stamps are compared exactly, so an undated archive's stamp
// gives nullptr.
const TCompanyArchive* ArchiveWithStamp(const TArchiveListing& listing, const QString& stamp)
{
    for (const TCompanyArchive& archive : listing.Dated)
        if (archive.Stamp == stamp)
            return &archive;
    return nullptr;
}
