#pragma once
// Streams over file descriptors for the engine: a source file it reads, the archive
// file it writes.
#include "platform/sevenzip/ComObject.h"

namespace sevenzip {

// Owns fd and closes it when the engine releases the stream.
class InFileStream final : public ComObject<engine::ISequentialInStream> {
public:
    explicit InFileStream(int fd) : fFd(fd) {}

    engine::HRESULT QueryInterface(const GUID& iid, void** object) override;
    engine::HRESULT Read(void* data, uint32_t size, uint32_t* processedSize) override;

private:
    ~InFileStream() override;
    int fFd;
};

// Writes to fd, which stays open and belongs to the caller.
class OutFileStream final : public ComObject<engine::IOutStream> {
public:
    explicit OutFileStream(int fd) : fFd(fd) {}

    engine::HRESULT QueryInterface(const GUID& iid, void** object) override;
    engine::HRESULT Write(const void* data, uint32_t size, uint32_t* processedSize) override;
    engine::HRESULT Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) override;
    engine::HRESULT SetSize(uint64_t newSize) override;

private:
    int fFd;
};

} // namespace sevenzip
