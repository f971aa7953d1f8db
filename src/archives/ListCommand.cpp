// list: the company's archives, newest first, and whether the backups still come.
#include "archives/Commands.h"
#include "archives/ArchiveProof.h"

namespace {

// One name shared by the option's declaration, its CheckOptions lambda and list(), so the three
// cannot drift apart.
const QString kMaxAge = QStringLiteral("max-age");

// The number of items, or "?" when it cannot be told (named on standard error).
QString itemCount(const TCompanyArchive& archive, bool& sound)
{
    // Each dated archive is opened just to count its items; a failure sets the caller's flag, and
    // the line is still printed with "?".
    if (const auto reader = OpenArchiveNamingProblem(archive))
        return QString::number(reader->Items().size());
    sound = false;
    return QStringLiteral("?");
}

int list(TCommandContext& context)
{
    // CheckOptions has already rejected a bad value before the company was resolved, so this call
    // only reads the value.
    const std::optional<int> maxAge = CountOption(context.Options, kMaxAge);
    const TArchiveListing listing = ListCompanyArchives(context.Company, context.Calendar);
    bool sound = true;
    for (const TCompanyArchive& archive : listing.Dated) {
        PrintLine(QStringLiteral("%1  %2  %3 bytes  %4 items")
                      .arg(archive.Date.toString(Qt::ISODate), archive.FileName)
                      .arg(archive.Size)
                      .arg(itemCount(archive, sound)));
    }
    // Undated files come after the dated ones and get no item count, because their archives are
    // never opened.
    for (const TCompanyArchive& archive : listing.Undated)
        PrintLine(QStringLiteral("unknown date  %1  %2 bytes").arg(archive.FileName).arg(archive.Size));

    // The freshness test runs only when --max-age is given; without it, only unreadable archives
    // make the exit code 1.
    if (maxAge) {
        const QDate& today = context.Calendar.Today();
        if (listing.Dated.empty()) {
            ReportProblem(QStringLiteral("No archive in \"%1\"").arg(context.Company.Directory));
            sound = false;
        } else if (const qint64 age = listing.Dated.front().Date.daysTo(today); age > *maxAge) {
            ReportProblem(QStringLiteral("The newest archive, %1, is %2 days old (more than %3)")
                              .arg(listing.Dated.front().FileName)
                              .arg(age)
                              .arg(*maxAge));
            sound = false;
        }
    }
    return sound ? aeSound : aeSomethingWrong;
}

} // namespace

const TArchivesCommand& ListCommand()
{
    // The CheckOptions lambda throws away CountOption's result; only the TUsageError it may throw
    // matters.
    static const TArchivesCommand command{
        QStringLiteral("list"),
        QStringLiteral("list COMPANY [--max-age DAYS]"),
        QStringLiteral("One line per archive, newest first: its date, file name, size and number of items.\n"
                       "Names like an archive's whose date cannot be read are shown as of unknown date."),
        {QCommandLineOption(kMaxAge,
                            QStringLiteral("exit 1 when the newest archive is dated more than DAYS days before "
                                           "today, or there is none"),
                            QStringLiteral("DAYS"))},
        0,
        0,
        list,
        [](const QCommandLineParser& options) { CountOption(options, kMaxAge); },
    };
    return command;
}
