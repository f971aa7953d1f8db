// check: every archive (or the newest few) proved again from what the disk holds.
#include "archives/ArchiveProof.h"
#include "archives/Commands.h"

namespace {

const QString kNewest = QStringLiteral("newest");

int check(TCommandContext& context)
{
    // A bad value throws TUsageError. CheckOptions already ran this same check before the company
    // was resolved, so a bad --newest is exit 2.
    const std::optional<int> newest = CountOption(context.Options, kNewest);
    const TArchiveListing listing = ListCompanyArchives(context.Company, context.Calendar);
    // The count is clamped to the dated archives: --newest 10 with 3 dated archives proves 3, and
    // --newest 0 proves none and reports sound. Archives outside listing.Dated are never proved.
    const size_t count = newest ? std::min(size_t(*newest), listing.Dated.size()) : listing.Dated.size();
    bool sound = true;
    for (size_t i = 0; i < count; ++i) {
        const TCompanyArchive& archive = listing.Dated[i];
        if (const std::optional<TArchiveProblem> problem = ProveArchive(archive)) {
            const QString how = problem->Damaged ? QStringLiteral("damaged") : QStringLiteral("unreadable");
            // The verdict goes to standard output, and a problem is also reported through
            // ReportProblem, so exit 1 has its cause named there.
            PrintLine(QStringLiteral("%1: %2: %3").arg(archive.FileName, how, problem->Text));
            ReportProblem(QStringLiteral("%1: %2").arg(archive.FileName, problem->Text));
            sound = false;
        } else {
            PrintLine(QStringLiteral("%1: ok").arg(archive.FileName));
        }
    }
    // One problem is enough for aeSomethingWrong, and the loop still proves the rest.
    return sound ? aeSound : aeSomethingWrong;
}

} // namespace

const TArchivesCommand& CheckCommand()
{
    // MinOperands and MaxOperands are both 0, so COMPANY is the only positional argument.
    static const TArchivesCommand command{
        QStringLiteral("check"),
        QStringLiteral("check COMPANY [--newest N]"),
        QStringLiteral("Proves every archive again, as the backup proves a new one: read from the disk (its cached\n"
                       "pages dropped first), every item decoded with its CRC checked. One line per archive, \"ok\"\n"
                       "or \"damaged\" with the engine's reason. A damaged archive is never changed or deleted."),
        {QCommandLineOption(kNewest, QStringLiteral("only the N newest archives"), QStringLiteral("N"))},
        0,
        0,
        check,
        [](const QCommandLineParser& options) { CountOption(options, kNewest); },
    };
    return command;
}
