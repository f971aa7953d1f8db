#pragma once
// Reading an archive just written back through the engine's reader of the same format,
// before it may take the place of an earlier one.
#include "platform/sevenzip/BatchItem.h"
#include "platform/sevenzip/engine/Guid.h"
#include <QString>
#include <vector>

namespace sevenzip {

class EngineLibrary;
class SourceReadLog;

// Proves the archive in fd, read through fd alone: it opens as an archive of the format
// classId, with no error or repair; it holds exactly the batch's items, in number and by
// path; each item's size is what the engine read of its source (sources); and every
// item decodes with its CRC matching (the engine's test mode). Otherwise throws
// "The new archive "<displayPath>" failed its check: <what>", naming the first item that
// failed and how ("lumo/firma3/notas.dbf: CRC error"). A file that cannot be read is
// no damaged archive: "The new archive "<displayPath>" could not be read back: <system
// message>".
void CheckWrittenArchive(const EngineLibrary& library, const GUID& classId, int fd,
                         const std::vector<BatchItem>& batch, const SourceReadLog& sources,
                         const QString& displayPath);

} // namespace sevenzip
