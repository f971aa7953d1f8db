#pragma once
// One item of an existing archive as its headers give it, and where the reader writes
// the items it extracts: what the reader and the engine's extract callback share.
#include <QString>
#include <cstdint>
#include <optional>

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

    // The last component of path: the name masks are matched against.
    QString name() const { return path.mid(path.lastIndexOf(u'/') + 1); }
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

} // namespace sevenzip
