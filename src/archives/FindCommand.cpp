// find: which archives hold a file, before a restore picks the day.
#include "archives/Commands.h"
#include "platform/files/FileSearch.h"
#include "platform/sevenzip/ArchiveReader.h"
#include <QDateTime>

namespace {

// FILETIME (100 ns since 1601 UTC) as local time, or "-" when none was stored.
QString localTimeOf(uint64_t fileTime)
{
    constexpr int64_t kUnixEpochInFileTime = 116444736000000000LL;
    if (fileTime == 0)
        return QStringLiteral("-");
    const int64_t msecs = (int64_t(fileTime) - kUnixEpochInFileTime) / 10000;
    return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString fileNameOf(const QString& storedPath)
{
    return storedPath.mid(storedPath.lastIndexOf(u'/') + 1);
}

int find(TCommandContext& context)
{
    const QString mask = context.Operands.constFirst();
    const TArchiveListing listing = ListCompanyArchives(context.Company, context.Calendar);
    bool sound = true;
    for (const TCompanyArchive& archive : listing.Dated) {
        try {
            const auto reader = sevenzip::OpenArchiveReader(archive.HostPath, archive.DisplayPath);
            for (const sevenzip::ArchiveEntry& entry : reader->Items()) {
                if (entry.isDirectory || !files::matchesMask(fileNameOf(entry.path), mask))
                    continue;
                PrintLine(QStringLiteral("%1  %2  %3  %4 bytes  %5")
                              .arg(archive.Date.toString(Qt::ISODate), archive.FileName, entry.path)
                              .arg(entry.size)
                              .arg(localTimeOf(entry.lastWriteTime)));
            }
        } catch (const sevenzip::DamagedArchive& damaged) {
            ReportProblem(QStringLiteral("%1: damaged: %2").arg(archive.FileName, damaged.Reason));
            sound = false;
        } catch (const Exception& error) {
            ReportProblem(error.Message);
            sound = false;
        }
    }
    return sound ? aeSound : aeSomethingWrong;
}

} // namespace

const TArchivesCommand& FindCommand()
{
    static const TArchivesCommand command{
        QStringLiteral("find"),
        QStringLiteral("find COMPANY MASK"),
        QStringLiteral("Which archives hold files whose name matches MASK (\"*\" any run, \"?\" one character,\n"
                       "letters regardless of case): one line per archive and file with its path in the archive,\n"
                       "size and modification time, newest archive first."),
        {},
        1,
        1,
        find,
    };
    return command;
}
