#pragma once
// Opening the company's archives through the engine, and proving one as the backup
// proves the one it writes: opened from what the disk holds, its flags and size sound,
// every item decoded with its CRC matching.
#include "archives/Company.h"
#include "platform/sevenzip/ArchiveReader.h"
#include <QString>
#include <memory>
#include <optional>

struct TArchiveProblem {
    QString Text;     // "lumo/firma3/notas.dbf: CRC error", "Cannot read file ..."
    bool Damaged;     // the archive is damaged; otherwise it could not be read
};

// None when the archive is sound.
std::optional<TArchiveProblem> ProveArchive(const TCompanyArchive& archive);

// The archive opened for reading its items, or none when it cannot be: its problem is
// then named on standard error ("<file>: damaged: <reason>", or why it cannot be read).
std::unique_ptr<sevenzip::IArchiveReader> OpenArchiveNamingProblem(const TCompanyArchive& archive);
