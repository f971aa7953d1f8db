// Proving an archive already on disk, as the backup proves the one it writes.
#include "archives/ArchiveProof.h"
#include "archives/Commands.h"

// A failure from Test or a DamagedArchive from opening marks the archive Damaged. Any other
// Exception, such as an unreadable file, gives Damaged false.
std::optional<TArchiveProblem> ProveArchive(const TCompanyArchive& archive)
{
    try {
        const std::unique_ptr<sevenzip::IArchiveReader> reader =
            sevenzip::OpenArchiveReader(archive.HostPath, archive.DisplayPath);
        if (const std::optional<QString> failure = reader->Test())
            return TArchiveProblem{*failure, true};
        return std::nullopt;
    } catch (const sevenzip::DamagedArchive& damaged) {
        return TArchiveProblem{damaged.Reason, true};
    } catch (const Exception& error) {
        return TArchiveProblem{error.Message, false};
    }
}

// On failure the problem is reported here and nullptr comes back, so the caller must check it. A
// damaged archive is reported with its file name first; any other error uses the exception's own
// message.
std::unique_ptr<sevenzip::IArchiveReader> OpenArchiveNamingProblem(const TCompanyArchive& archive)
{
    try {
        return sevenzip::OpenArchiveReader(archive.HostPath, archive.DisplayPath);
    } catch (const sevenzip::DamagedArchive& damaged) {
        ReportProblem(QStringLiteral("%1: damaged: %2").arg(archive.FileName, damaged.Reason));
    } catch (const Exception& error) {
        ReportProblem(error.Message);
    }
    return nullptr;
}
