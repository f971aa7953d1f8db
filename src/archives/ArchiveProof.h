#pragma once
// Proving an archive already on disk as the backup proves the one it writes: opened
// through the engine from what the disk holds, its flags and size sound, every item
// decoded with its CRC matching.
#include "archives/Company.h"
#include <QString>
#include <optional>

struct TArchiveProblem {
    QString Text;     // "lumo/firma3/notas.dbf: CRC error", "Cannot read file ..."
    bool Damaged;     // the archive is damaged; otherwise it could not be read
};

// None when the archive is sound.
std::optional<TArchiveProblem> ProveArchive(const TCompanyArchive& archive);
