#pragma once
// Streams over file descriptors for the engine: a source file it reads, the archive
// file it writes, and the written archive it reads back.
#include "platform/sevenzip/engine/ComObject.h"
#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace sevenzip {

// What the engine was given of each source of a save, by batch index: filled in as the
// engine releases each source's stream (on its worker thread), read once the update
// has returned.
class SourceReadLog {
public:
    explicit SourceReadLog(size_t count) : fReads(count) {}

    void record(uint32_t index, uint64_t bytesHanded, bool changed) noexcept;
    // Bytes the engine read of the source; 0 for a source it never opened.
    uint64_t bytesHanded(size_t index) const;
    // Its size, modification time or change time differed when the engine let it go.
    bool changedWhileRead(size_t index) const;

private:
    struct Read {
        std::atomic<uint64_t> bytesHanded{0};
        std::atomic<bool> changed{false};
    };
    std::vector<Read> fReads;
};

// A source file, read no further than the size it had when opened (a file that keeps
// growing could otherwise keep the engine reading). Owns its descriptor and closes it
// when the engine releases the stream, recording in log what was read and whether the
// file changed meanwhile. Made before the file is opened, so that a failure to make it
// leaves no descriptor open.
class InFileStream final : public ComObject<engine::ISequentialInStream> {
public:
    InFileStream(std::shared_ptr<SourceReadLog> log, uint32_t index) noexcept;
    // opened: fstat of fd right after it was opened.
    void adopt(int fd, const struct stat& opened) noexcept;

    engine::HRESULT QueryInterface(const GUID& iid, void** object) noexcept override;
    engine::HRESULT Read(void* data, uint32_t size, uint32_t* processedSize) noexcept override;

private:
    ~InFileStream() override;
    int fFd = -1;
    struct stat fOpened {};
    std::shared_ptr<SourceReadLog> fLog;
    uint32_t fIndex;
    uint64_t fPosition = 0;
};

// Writes to fd, which stays open and belongs to the caller.
class OutFileStream final : public ComObject<engine::IOutStream> {
public:
    explicit OutFileStream(int fd) : fFd(fd) {}

    engine::HRESULT QueryInterface(const GUID& iid, void** object) noexcept override;
    engine::HRESULT Write(const void* data, uint32_t size, uint32_t* processedSize) noexcept override;
    engine::HRESULT Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) noexcept override;
    engine::HRESULT SetSize(uint64_t newSize) noexcept override;

private:
    int fFd;
};

// Reads fd, of size bytes, with a position of its own (pread: the descriptor's offset
// is left alone). fd stays open and belongs to the caller. A read that fails keeps its
// errno: whatever the engine makes of the failure (no archive, a data error), the file
// could not be read, and that is what its reader reports.
class InArchiveStream final : public ComObject<engine::IInStream> {
public:
    InArchiveStream(int fd, uint64_t size) : fFd(fd), fSize(size) {}

    engine::HRESULT QueryInterface(const GUID& iid, void** object) noexcept override;
    engine::HRESULT Read(void* data, uint32_t size, uint32_t* processedSize) noexcept override;
    engine::HRESULT Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) noexcept override;

    // The errno of the first read that failed; 0 while none has.
    int readError() const noexcept { return fReadError.load(std::memory_order_acquire); }

private:
    int fFd;
    uint64_t fSize;
    std::atomic<uint64_t> fPosition{0}; // the engine's threads take turns, under its own lock
    std::atomic<int> fReadError{0};
};

// Writes one extracted item to fd, which stays open and belongs to the caller. A write
// that fails (a full disk, a file too large) keeps its errno and takes the rest of the
// item's data without writing it: the engine goes on to the next item, and the caller
// learns of this item's failure from writeError.
class ItemOutStream final : public ComObject<engine::ISequentialOutStream> {
public:
    explicit ItemOutStream(int fd) : fFd(fd) {}

    engine::HRESULT QueryInterface(const GUID& iid, void** object) noexcept override;
    engine::HRESULT Write(const void* data, uint32_t size, uint32_t* processedSize) noexcept override;

    // The errno of the write that failed; 0 when every byte was written.
    int writeError() const noexcept { return fWriteError.load(std::memory_order_acquire); }

private:
    int fFd;
    std::atomic<int> fWriteError{0};
};

} // namespace sevenzip
