// prune: the company's archives thinned out by a retention policy.
#include "archives/ArchiveProof.h"
#include "archives/Commands.h"
#include "archives/Retention.h"
#include "platform/files/SystemError.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These names are shared by the option declarations, policyOf and prune, which all look options up
// by them.
const QString kDaily = QStringLiteral("keep-daily");
const QString kWeekly = QStringLiteral("keep-weekly");
const QString kMonthly = QStringLiteral("keep-monthly");
const QString kDryRun = QStringLiteral("dry-run");

// An absent option counts as 0. policyOf runs twice, once from CheckOptions before the company is
// resolved and again in prune, so a refused policy stops the run before any listing.
TRetentionPolicy policyOf(const QCommandLineParser& options)
{
    TRetentionPolicy policy;
    policy.KeepDaily = CountOption(options, kDaily).value_or(0);
    policy.KeepWeekly = CountOption(options, kWeekly).value_or(0);
    policy.KeepMonthly = CountOption(options, kMonthly).value_or(0);
    if (policy.KeepsNothing())
        throw TUsageError(QStringLiteral("prune: a policy that keeps nothing is refused "
                                         "(give --keep-daily, --keep-weekly or --keep-monthly)"));
    return policy;
}

// Deletes the archive only while it is still the regular file listed: a name swapped for
// a link or a directory since the listing is left alone. errno on failure, else 0.
int deleteArchive(const TCompanyArchive& archive)
{
    // lstat rather than stat, so a name now pointing at a link is seen as the link and refused.
    struct stat status;
    if (::lstat(archive.HostPath.constData(), &status) != 0)
        return errno;
    // A name that is no longer a regular file is reported as EPERM, which reaches the user through
    // SysErrorMessage like any other errno.
    if (!S_ISREG(status.st_mode))
        return EPERM;
    return ::unlink(archive.HostPath.constData()) == 0 ? 0 : errno;
}

int prune(TCommandContext& context)
{
    const TRetentionPolicy policy = policyOf(context.Options);
    const bool dryRun = context.Options.isSet(kDryRun);
    const TArchiveListing listing = ListCompanyArchives(context.Company, context.Calendar);

    // Dates are taken in listing order, newest first. The loop below indexes listing.Dated by each
    // decision's position, so it needs ApplyRetention to return one decision per date in the same
    // order.
    std::vector<QDate> dates;
    for (const TCompanyArchive& archive : listing.Dated)
        dates.push_back(archive.Date);
    const std::vector<TRetentionDecision> decisions = ApplyRetention(dates, policy, context.Calendar.Today());
    // The newest archive is proved only when something would be deleted; a policy that keeps every
    // archive never opens it.
    const bool deletesSome =
        std::any_of(decisions.begin(), decisions.end(), [](const TRetentionDecision& d) { return !d.Keep(); });

    // A night that went wrong never costs the older copies.
    bool newestSound = true;
    if (deletesSome) {
        // Only the newest archive is proved, because it is the copy that must stand in for
        // whatever gets deleted.
        if (const std::optional<TArchiveProblem> problem = ProveArchive(listing.Dated.front())) {
            ReportProblem(QStringLiteral("The newest archive, %1, failed its check (%2): nothing is deleted")
                              .arg(listing.Dated.front().FileName, problem->Text));
            newestSound = false;
        }
    }

    // With an unsound newest archive, the run ends with 1 even though nothing is deleted.
    bool sound = newestSound;
    for (size_t i = 0; i < decisions.size(); ++i) {
        const TCompanyArchive& archive = listing.Dated[i]; // both newest first
        if (decisions[i].Keep()) {
            PrintLine(QStringLiteral("keep    %1  (%2)").arg(archive.FileName, decisions[i].Reasons.join(u", ")));
            continue;
        }
        // When the newest archive is unsound, an archive the policy would delete is printed as
        // kept with that reason; on a dry run it is printed as "delete ... (dry run)". "keep  "
        // plus the format's two spaces gives the same eight-column width as "delete  ".
        if (!newestSound || dryRun) {
            PrintLine(QStringLiteral("%1  %2").arg(newestSound ? QStringLiteral("delete") : QStringLiteral("keep  "),
                                                   archive.FileName)
                      + (newestSound ? QStringLiteral("  (dry run)") : QStringLiteral("  (newest archive unsound)")));
            continue;
        }
        // A failed deletion is reported and the archive is printed as kept; the remaining archives
        // are still handled, and the exit code becomes 1.
        if (const int error = deleteArchive(archive); error != 0) {
            ReportProblem(QStringLiteral("Cannot delete file \"%1\". %2")
                              .arg(archive.DisplayPath, files::SysErrorMessage(error)));
            sound = false;
            PrintLine(QStringLiteral("keep    %1  (could not be deleted)").arg(archive.FileName));
        } else {
            PrintLine(QStringLiteral("delete  %1").arg(archive.FileName));
        }
    }
    return sound ? aeSound : aeSomethingWrong;
}

} // namespace

const TArchivesCommand& PruneCommand()
{
    // The CheckOptions lambda reuses policyOf, so a policy that keeps nothing is refused as a
    // usage error with exit 2.
    static const TArchivesCommand command{
        QStringLiteral("prune"),
        QStringLiteral("prune COMPANY [--keep-daily D] [--keep-weekly W] [--keep-monthly M] [--dry-run]"),
        QStringLiteral(
            "Deletes the archives no rule keeps. Each rule keeps the newest archive of each of its last\n"
            "D days (W ISO weeks, M calendar months) that have one; the rules add up. The newest archive,\n"
            "today's, and every file that is not one of the company's dated archives are always kept.\n"
            "Nothing is deleted when the newest archive fails its check. One line per archive: keep (and\n"
            "why) or delete."),
        {QCommandLineOption(kDaily, QStringLiteral("days to keep the newest archive of"), QStringLiteral("D")),
         QCommandLineOption(kWeekly, QStringLiteral("ISO weeks to keep the newest archive of"), QStringLiteral("W")),
         QCommandLineOption(kMonthly, QStringLiteral("months to keep the newest archive of"), QStringLiteral("M")),
         QCommandLineOption(kDryRun, QStringLiteral("report only; delete nothing"))},
        0,
        0,
        prune,
        [](const QCommandLineParser& options) { policyOf(options); },
    };
    return command;
}
