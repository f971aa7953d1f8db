#pragma once
// Reading an existing 7z archive through the engine: its items, a test of every item
// as the backup's read-back proves a new archive, and extraction of chosen items into
// files the caller opens. What is read is what the disk holds: the file's cached pages
// are dropped before the first read.
#include "platform/sysutils/SysUtils.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sevenzip {

// One stored item, as the archive's headers give it.
struct ArchiveEntry {
    uint32_t index = 0;         // the engine's index of the item
    QString path;               // as stored: "/" between folders ("lumo/firma3/notas.dbf")
    uint64_t size = 0;
    uint64_t lastWriteTime = 0; // FILETIME (100 ns since 1601 UTC); 0 when not stored
    uint32_t attributes = 0;    // Windows bits; with 0x8000, the st_mode in the high 16 bits
    bool hasAttributes = false;
    bool isDirectory = false;
};

// The archive does not open as a sound 7z archive (error or warning flags, a physical
// size other than the file's, no archive at all): Message reads
// "<displayPath>: <reason>", Reason the reason alone ("headers error").
class DamagedArchive : public Exception {
public:
    DamagedArchive(const QString& displayPath, const QString& reason);
    QString Reason;
};

// Where extracted items go. The reader asks for a target before each chosen item's data
// and reports how the item ended after it; calls come one item at a time, in the
// engine's order (not necessarily the order asked), possibly on an engine thread.
class ExtractTarget {
public:
    virtual ~ExtractTarget() = default;
    // A descriptor open for writing at the item's start, or -1 to skip the item (a
    // skipped item gets no finish). The reader never closes it. Must not throw (the
    // engine is on the stack).
    virtual int open(const ArchiveEntry& entry) noexcept = 0;
    // The item's end: no value when every byte was written and the CRC matched; else
    // why not: the engine's reason ("CRC error", "data error") or the write's
    // ("No space left on device"). A write error does not stop the other items.
    virtual void finish(const ArchiveEntry& entry, const std::optional<QString>& failure) noexcept = 0;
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
