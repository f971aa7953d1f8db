#pragma once
// Reading an existing 7z archive through the engine: its items, a test of every item
// as the backup's read-back proves a new archive, and extraction of chosen items into
// files the caller opens. What is read is what the disk holds: the file's cached pages
// are dropped before the first read.
#include "platform/sevenzip/ArchiveEntry.h"
#include "platform/sysutils/SysUtils.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sevenzip {

// The archive does not open as a sound 7z archive (error or warning flags, a physical
// size other than the file's, no archive at all): Message reads
// "<displayPath>: <reason>", Reason the reason alone ("headers error").
class DamagedArchive : public Exception {
public:
    DamagedArchive(const QString& displayPath, const QString& reason);
    QString Reason;
};

class IArchiveReader {
public:
    virtual ~IArchiveReader() = default;

    virtual const std::vector<ArchiveEntry>& Items() const = 0;

    // Decodes every item with its CRC checked, writing nothing. No value when all are
    // sound, else the first failure: "<item path>: <how>" ("lumo/firma3/notas.dbf: CRC
    // error"), or how the whole run failed. A file that cannot be read is no damage:
    // that throws Exception ("Cannot read file "<displayPath>". <system message>").
    virtual std::optional<QString> Test() = 0;

    // Extracts the items of the given indices (ArchiveEntry::index; any order, repeats
    // taken once) into target. Each item's own failure goes to target.finish. Throws
    // Exception when the run as a whole cannot go on (the file cannot be read, an index
    // that is no item), after finishing the item it stopped in with that reason; and
    // DamagedArchive when the engine reports damage of no single item (a solid block's
    // end), after every item was finished.
    virtual void Extract(const std::vector<uint32_t>& indices, ExtractTarget& target) = 0;
};

// Opens the archive at hostPath (read-only; the archive is never changed) over "7z.so"
// as the archive writer finds it, drops the file's cached pages, and reads its headers.
// The library, once loaded, stays loaded for every later reader of the process.
// Throws DamagedArchive when it is not a sound archive, Exception when the engine cannot
// be loaded or the file cannot be read ("Cannot open file "<displayPath>". <system
// message>", "Cannot read file "<displayPath>". <system message>").
std::unique_ptr<IArchiveReader> OpenArchiveReader(const QByteArray& hostPath, const QString& displayPath);

} // namespace sevenzip
