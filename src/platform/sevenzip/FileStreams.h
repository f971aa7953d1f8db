#pragma once
// Streams over file descriptors for the engine: a source file it reads, the archive
// file it writes.
#include "platform/sevenzip/ComObject.h"

namespace sevenzip {

// Owns its file's descriptor and closes it when the engine releases the stream. Made
// before the file is opened, so that a failure to make it leaves no descriptor open.
class InFileStream final : public ComObject<engine::ISequentialInStream> {
public:
    InFileStream() = default;
    void adopt(int fd) noexcept { fFd = fd; }

    engine::HRESULT QueryInterface(const GUID& iid, void** object) noexcept override;
    engine::HRESULT Read(void* data, uint32_t size, uint32_t* processedSize) noexcept override;

private:
    ~InFileStream() override;
    int fFd = -1;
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

} // namespace sevenzip
