// offsite: the company's archives copied to storage off the machine by rclone, and every
// copy there proved.
#include "archives/Commands.h"
#include "platform/rclone/Rclone.h"
#include <QSet>

namespace {

QString stateText(rclone::CopyState state, bool byReading)
{
    switch (state) {
    case rclone::CopyState::Identical:
        return byReading ? QStringLiteral("identical (read back)") : QStringLiteral("identical (by hash)");
    case rclone::CopyState::Missing:
        return QStringLiteral("missing on the remote");
    case rclone::CopyState::Different:
        return QStringLiteral("the remote copy differs (left as it is)");
    case rclone::CopyState::Unproved:
        break;
    }
    return QStringLiteral("not proved");
}

// Compares by a hash the remote gives for its files; where it gives none, or has none
// for some copy, by reading every copy back.
rclone::Comparison proveCopies(const rclone::Remote& remote, const QByteArray& directory, const QStringList& names,
                               const QStringList& hashes, bool& byReading)
{
    byReading = hashes.isEmpty();
    rclone::Comparison comparison = remote.Compare(directory, names, byReading);
    if (!byReading && comparison.SomeHashesUnchecked) {
        byReading = true;
        comparison = remote.Compare(directory, names, byReading);
    }
    return comparison;
}

int offsite(TCommandContext& context)
{
    const rclone::Remote remote(context.Operands.constFirst());
    const TArchiveListing listing = ListCompanyArchives(context.Company, context.Calendar);
    if (listing.Dated.empty()) {
        PrintLine(QStringLiteral("No archive in \"%1\": nothing to copy").arg(context.Company.Directory));
        return aeSound;
    }
    QStringList names;
    for (const TCompanyArchive& archive : listing.Dated)
        names.append(archive.FileName);

    // One bounded attempt tells whether the remote answers at all, and how it proves a copy.
    QStringList hashes;
    try {
        hashes = remote.HashTypes();
    } catch (const rclone::Failure& failure) {
        throw Exception(QStringLiteral("Cannot reach %1: %2").arg(remote.Path(), failure.Message));
    }

    bool sound = true;
    try {
        const QStringList present = remote.FileNames();
        const QSet<QString> there(present.cbegin(), present.cend());
        QStringList newNames;
        for (const QString& name : names)
            if (!there.contains(name))
                newNames.append(name);
        if (!newNames.isEmpty()) {
            remote.CopyNew(context.Company.HostDirectory, newNames);
            for (const QString& name : newNames)
                PrintLine(QStringLiteral("%1: copied to %2").arg(name, remote.Path()));
        }
    } catch (const rclone::Failure& failure) {
        // What did reach the remote is still proved below, and named when it did not.
        ReportProblem(QStringLiteral("Copy to %1 failed: %2").arg(remote.Path(), failure.Message));
        sound = false;
    }

    bool byReading = false;
    const rclone::Comparison comparison = proveCopies(remote, context.Company.HostDirectory, names, hashes, byReading);
    for (const rclone::FileComparison& file : comparison.Files) {
        QString state = stateText(file.State, byReading);
        if (!file.Why.isEmpty())
            state += QStringLiteral(": ") + file.Why;
        PrintLine(QStringLiteral("%1: %2").arg(file.Name, state));
        if (file.State != rclone::CopyState::Identical) {
            ReportProblem(QStringLiteral("%1 on %2: %3").arg(file.Name, remote.Path(), state));
            sound = false;
        }
    }
    if (!comparison.Reason.isEmpty())
        ReportProblem(QStringLiteral("Comparing with %1 failed: %2").arg(remote.Path(), comparison.Reason));
    return sound ? aeSound : aeSomethingWrong;
}

} // namespace

const TArchivesCommand& OffsiteCommand()
{
    static const TArchivesCommand command{
        QStringLiteral("offsite"),
        QStringLiteral("offsite COMPANY REMOTE"),
        QStringLiteral(
            "Copies every archive that REMOTE does not hold yet to REMOTE, an rclone remote path set up with\n"
            "rclone config (nas:backups/firma3, s3:bucket/firma3; RCLONE_CONFIG names the configuration file),\n"
            "then proves every archive's copy there: by hash where the remote gives one, else by reading it\n"
            "back. Nothing on the remote is ever overwritten or deleted: a copy that differs is named and left\n"
            "as it is. A remote that does not answer is given up after about %1 seconds.")
            .arg(rclone::kIdleSeconds),
        {},
        1,
        1,
        offsite,
        [](const QCommandLineParser& options) {
            // A unit whose remote variable was never set hands over an empty argument; one
            // that begins with "-" would reach rclone as an option of its own.
            const QString remote = options.positionalArguments().value(1);
            if (remote.trimmed().isEmpty())
                throw TUsageError(QStringLiteral("offsite: REMOTE is empty"));
            if (remote.startsWith(u'-'))
                throw TUsageError(QStringLiteral("offsite: REMOTE \"%1\" is no rclone remote path").arg(remote));
        },
    };
    return command;
}
