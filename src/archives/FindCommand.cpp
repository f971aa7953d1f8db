// find: which archives hold a file, before a restore picks the day.
#include "archives/ArchiveProof.h"
#include "archives/Commands.h"
#include "platform/files/FileSearch.h"
#include <QDateTime>

namespace {

// FILETIME (100 ns since 1601 UTC) as local time, or "-" when none was stored.
QString localTimeOf(uint64_t fileTime)
{
    // A stored FILETIME of 0 means the archive recorded no time for the entry.
    if (fileTime == 0)
        return QStringLiteral("-");
    const timespec time = files::unixTimeOf(fileTime);
    // Seconds and nanoseconds are joined into milliseconds, e.g. tv_sec 1 and tv_nsec 500000000
    // give 1500; fromMSecsSinceEpoch then yields local time.
    return QDateTime::fromMSecsSinceEpoch(int64_t(time.tv_sec) * 1000 + time.tv_nsec / 1000000)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

int find(TCommandContext& context)
{
    // MASK is the single operand the command declares, with both MinOperands and MaxOperands at 1.
    const QString mask = context.Operands.constFirst();
    const TArchiveListing listing = ListCompanyArchives(context.Company, context.Calendar);
    bool sound = true;
    for (const TCompanyArchive& archive : listing.Dated) {
        // An archive that cannot be opened makes the exit code 1, but the remaining archives are
        // still searched.
        const auto reader = OpenArchiveNamingProblem(archive);
        if (!reader) {
            sound = false;
            continue;
        }
        for (const sevenzip::ArchiveEntry& entry : reader->Items()) {
            // The mask is matched against the entry's name only, not its path in the archive, and
            // directories are skipped.
            if (entry.isDirectory || !files::matchesMask(entry.name(), mask))
                continue;
            PrintLine(QStringLiteral("%1  %2  %3  %4 bytes  %5")
                          .arg(archive.Date.toString(Qt::ISODate), archive.FileName, entry.path)
                          .arg(entry.size)
                          .arg(localTimeOf(entry.lastWriteTime)));
        }
    }
    return sound ? aeSound : aeSomethingWrong;
}

} // namespace

const TArchivesCommand& FindCommand()
{
    // Built once on the first call; every later call returns the same object.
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
