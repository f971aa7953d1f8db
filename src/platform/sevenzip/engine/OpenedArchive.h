#pragma once
// An archive file opened through the engine's reader of its format, over a descriptor:
// the steps that the backup's read-back of a new archive and the reader of existing
// archives share (opening with every error and warning flag heeded, the items'
// properties, a test of every item with its CRC).
#include "platform/sevenzip/engine/ComObject.h"
#include "platform/sevenzip/engine/FileStreams.h"
#include "platform/sevenzip/engine/PropertyValue.h"
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace sevenzip {

class EngineLibrary;

// Why an archive did not read as sound.
struct ArchiveFault {
    enum Kind {
        damaged,      // the archive is not what it should be: reason says how
        unreadable,   // the file could not be read: readError is the errno; not damage
        engineFailed, // the engine gave up for a reason of its own (memory, an abort): reason says which
    };
    Kind kind = damaged;
    QString reason;
    int readError = 0;
};

// An item's result (the engine's opRes) in words: "CRC error", "data error"...
QString operationResultText(int32_t result);

// A result the engine reported apart from an item's own end, in words: "<itemPath>:
// <how>" for an item (itemPath its stored path; none where the index is no item),
// "solid block <n>: <how>" for a block, else how alone.
QString reportedFailureText(uint32_t indexType, uint32_t index, int32_t result, const std::optional<QString>& itemPath);

class OpenedArchive {
public:
    // Nothing is read until open(). fd (size bytes) stays open and belongs to the caller.
    OpenedArchive(const EngineLibrary& library, const GUID& classId, int fd, uint64_t size);
    ~OpenedArchive(); // closes the engine's archive

    OpenedArchive(const OpenedArchive&) = delete;
    OpenedArchive& operator=(const OpenedArchive&) = delete;

    // Opens the archive, which must start at the file's start and end at its end: no
    // error or warning flag (nothing repaired), a physical size equal to the file's.
    std::optional<ArchiveFault> open();

    uint32_t count() const { return fCount; }
    // An item's property, empty where the engine has none.
    PropertyValue property(uint32_t index, engine::PROPID propId) const;
    // An item's stored path, or "item <index>" where it has none.
    QString pathAt(uint32_t index) const;

    // Decodes every item in the engine's test mode, writing nothing: every item must be
    // reported OK. The first failure stops the run: "<path>: <how>" for an item.
    std::optional<ArchiveFault> testAll();

    // Runs the engine's Extract over the sorted indices (testMode 0) into callback and
    // tells how it ended: a failed read of the file, else the engine's code. Decodes on one
    // thread (see the source for why).
    std::optional<ArchiveFault> extract(const std::vector<uint32_t>& indices, engine::IArchiveExtractCallback& callback);

private:
    std::optional<ArchiveFault> unreadable() const;
    std::optional<uint64_t> archiveNumber(engine::PROPID propId) const;

    const EngineLibrary& fLibrary;
    int fFd;
    uint64_t fSize;
    ComPtr<engine::IInArchive> fArchive;
    ComPtr<InArchiveStream> fStream;
    uint32_t fCount = 0;
};

} // namespace sevenzip
