/*
 * Adapts file descriptors to the engine's stream interfaces. InFileStream reads a source file and
 * closes its descriptor when the last reference is released, while OutFileStream writes, seeks and
 * resizes a descriptor it does not own. Each call answers with an HRESULT, turning errno into a
 * code through hresultOfErrno, and retries a read or write interrupted by a signal.
 */
#include "platform/sevenzip/FileStreams.h"
#include <cerrno>
#include <iterator>
#include <unistd.h>

namespace sevenzip {

using namespace engine;

InFileStream::~InFileStream()
{
    if (fFd >= 0)
        ::close(fFd);
}

HRESULT InFileStream::QueryInterface(const GUID& iid, void** object) noexcept
{
    return answerQuery(iid, object, {IID_IUnknown, IID_ISequentialInStream});
}

// One read per call, so a short count passes back as it is, and 0 means end of file. processedSize
// is zeroed first, so an error reports 0.
HRESULT InFileStream::Read(void* data, uint32_t size, uint32_t* processedSize) noexcept
{
    if (processedSize)
        *processedSize = 0;
    ssize_t got;
    do
        got = ::read(fFd, data, size);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return hresultOfErrno(errno);
    if (processedSize)
        *processedSize = static_cast<uint32_t>(got);
    return S_OK;
}

HRESULT OutFileStream::QueryInterface(const GUID& iid, void** object) noexcept
{
    return answerQuery(iid, object, {IID_IUnknown, IID_ISequentialOutStream, IID_IOutStream});
}

// Loops until every byte is written, and on failure processedSize holds what was written. Example:
// 8 of 10 bytes followed by ENOSPC gives 8 and hresultOfErrno(ENOSPC).
HRESULT OutFileStream::Write(const void* data, uint32_t size, uint32_t* processedSize) noexcept
{
    const auto* bytes = static_cast<const char*>(data);
    uint32_t written = 0;
    while (written < size) {
        const ssize_t put = ::write(fFd, bytes + written, size - written);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            if (processedSize)
                *processedSize = written;
            return hresultOfErrno(errno);
        }
        written += static_cast<uint32_t>(put);
    }
    if (processedSize)
        *processedSize = written;
    return S_OK;
}

HRESULT OutFileStream::Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) noexcept
{
    // Origins 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END. Any other origin is E_INVALIDARG,
    // and the file is not touched.
    static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin >= std::size(whence))
        return E_INVALIDARG;
    const off_t position = ::lseek(fFd, offset, whence[origin]);
    if (position < 0)
        return hresultOfErrno(errno);
    if (newPosition)
        *newPosition = static_cast<uint64_t>(position);
    return S_OK;
}

HRESULT OutFileStream::SetSize(uint64_t newSize) noexcept
{
    if (::ftruncate(fFd, static_cast<off_t>(newSize)) != 0)
        return hresultOfErrno(errno);
    return S_OK;
}

} // namespace sevenzip
