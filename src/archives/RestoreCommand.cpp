// restore: a company's files back where they came from, or a whole archive into a folder.
#include "archives/Commands.h"
#include "archives/RestoreMap.h"
#include "archives/RestoreRun.h"
#include "platform/files/FileSearch.h"
#include "platform/files/WinPath.h"
#include "platform/sevenzip/ArchiveReader.h"

namespace {

// These names are shared by the option declarations, checkOptions, chosenArchive and restore.
const QString kTo = QStringLiteral("to");
const QString kInPlace = QStringLiteral("in-place");
const QString kFrom = QStringLiteral("from");
const QString kOverwrite = QStringLiteral("overwrite");

// --to and --in-place must be given exactly one at a time: an equal isSet, both or neither, is
// refused. --overwrite is accepted only with --to, and empty values for --to or --from are
// refused.
void checkOptions(const QCommandLineParser& options)
{
    const bool to = options.isSet(kTo);
    if (to == options.isSet(kInPlace))
        throw TUsageError(QStringLiteral("restore: give either --to DIR or --in-place"));
    if (to && options.value(kTo).isEmpty())
        throw TUsageError(QStringLiteral("restore: --to needs a folder"));
    if (options.isSet(kOverwrite) && !to)
        throw TUsageError(QStringLiteral("restore: --overwrite goes with --to (in place, a file is always replaced "
                                         "and kept aside)"));
    if (options.isSet(kFrom) && options.value(kFrom).isEmpty())
        throw TUsageError(QStringLiteral("restore: --from needs an archive's stamp"));
}

const TCompanyArchive& chosenArchive(const TCommandContext& context, const TArchiveListing& listing)
{
    // --from picks among dated archives by the exact stamp in the name; an undated archive cannot
    // be chosen this way. The error names the full archive path built from the stamp.
    if (context.Options.isSet(kFrom)) {
        const QString stamp = context.Options.value(kFrom);
        if (const TCompanyArchive* archive = ArchiveWithStamp(listing, stamp))
            return *archive;
        throw Exception(QStringLiteral("No archive \"%1\" among the company's archives")
                            .arg(ArchiveName(context.Company.Directory, stamp)));
    }
    // Without --from, the newest dated archive is used; no archives at all ends the command with
    // an Exception.
    if (listing.Dated.empty())
        throw Exception(QStringLiteral("No archive in \"%1\"").arg(context.Company.Directory));
    return listing.Dated.front();
}

// No MASK operands means every file; otherwise a file is chosen when any mask matches its name
// (not its path).
bool chosenByMasks(const sevenzip::ArchiveEntry& entry, const QStringList& masks)
{
    if (masks.isEmpty())
        return true;
    const QString name = entry.name();
    return std::any_of(masks.begin(), masks.end(), [&name](const QString& mask) { return files::matchesMask(name, mask); });
}

int restore(TCommandContext& context)
{
    TRestoreDestination destination;
    // For --in-place, DisplayFolder, HostFolder and Overwrite stay at their defaults, since each
    // file goes back to its own directory.
    destination.InPlace = context.Options.isSet(kInPlace);
    if (!destination.InPlace) {
        destination.DisplayFolder = context.Options.value(kTo);
        // Trailing slashes are removed but a lone "/" is kept: "/restore//" becomes "/restore",
        // and "/" stays "/".
        while (destination.DisplayFolder.size() > 1 && destination.DisplayFolder.endsWith(u'/'))
            destination.DisplayFolder.chop(1);
        destination.HostFolder = files::encodeFileName(destination.DisplayFolder);
        destination.Overwrite = context.Options.isSet(kOverwrite);
    }
    const TArchiveListing listing = ListCompanyArchives(context.Company, context.Calendar);
    const TCompanyArchive& archive = chosenArchive(context, listing);
    const std::unique_ptr<sevenzip::IArchiveReader> reader =
        sevenzip::OpenArchiveReader(archive.HostPath, archive.DisplayPath);

    // The company's plan is what maps a folder stored in the archive back to the directory it was
    // collected from.
    const std::vector<TAddRequest> plan = BackupPlan(context.Company.Values);
    TRestoreRun run(destination);
    // Each chosen file is either added to the run with its place or handed to run.Refuse with the
    // reason PlaceOfItem gave.
    for (const sevenzip::ArchiveEntry& entry : reader->Items()) {
        if (entry.isDirectory || !chosenByMasks(entry, context.Operands))
            continue;
        const TItemPlacement placement = PlaceOfItem(plan, entry.path);
        if (placement.Place)
            run.Add(entry, *placement.Place);
        else
            run.Refuse(entry.path, placement.Refusal);
    }
    std::optional<QString> runFailure;
    // Extraction runs only when at least one file was placed.
    if (const std::vector<uint32_t> indices = run.Indices(); !indices.empty()) {
        try {
            // An Exception from Extract is caught, and its message goes to Finish so the summary
            // below is still printed.
            reader->Extract(indices, run);
        } catch (const Exception& error) {
            runFailure = error.Message;
        }
    }
    run.Finish(runFailure);
    // E.g. "1 file restored from backup12122026.7z", or "3 files restored from backup12122026.7z,
    // 2 not restored".
    PrintLine(QStringLiteral("%1 %2 restored from %3%4")
                  .arg(run.Restored())
                  .arg(run.Restored() == 1 ? QStringLiteral("file") : QStringLiteral("files"), archive.FileName,
                       run.NotRestored() > 0 ? QStringLiteral(", %1 not restored").arg(run.NotRestored()) : QString()));
    return run.Sound() ? aeSound : aeSomethingWrong;
}

} // namespace

const TArchivesCommand& RestoreCommand()
{
    // MaxOperands -1 lets any number of MASK operands follow COMPANY, including none.
    static const TArchivesCommand command{
        QStringLiteral("restore"),
        QStringLiteral("restore COMPANY (--to DIR | --in-place) [--from STAMP] [--overwrite] [MASK...]"),
        QStringLiteral(
            "Restores the files of the newest archive (or of the one named by its stamp), all of them or\n"
            "those whose names match a MASK, to the directory the company's plan collected each from.\n"
            "--to DIR writes each to DIR/<drive letter>/<its directory below the drive's root>/<name> and\n"
            "keeps files already there unless --overwrite is given. --in-place writes each to its own\n"
            "directory; a file there is kept beside it as <name>.<yyyyMMdd-HHmmss>.replaced. Each file is\n"
            "put in place only once its CRC matched; one line per file restored, then a summary."),
        {QCommandLineOption(kTo, QStringLiteral("restore into this folder, one subfolder per drive"),
                            QStringLiteral("DIR")),
         QCommandLineOption(kInPlace, QStringLiteral("restore each file to its own directory")),
         QCommandLineOption(kFrom, QStringLiteral("the archive with this stamp in its name (12122026)"),
                            QStringLiteral("STAMP")),
         QCommandLineOption(kOverwrite, QStringLiteral("with --to: replace files already there (kept aside)"))},
        0,
        -1,
        restore,
        checkOptions,
    };
    return command;
}
