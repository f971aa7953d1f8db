// The engine's streams over file descriptors.
#include "platform/sevenzip/engine/FileStreams.h"
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <unistd.h>

namespace sevenzip {

using namespace engine;

namespace {

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A write to a file changes its size or its modification time, and always its change
// time: compared to the nanosecond, that catches what happened in between.
bool changedSince(const struct stat& before, const struct stat& after)
{
    return before.st_size != after.st_size || !sameTime(before.st_mtim, after.st_mtim)
           || !sameTime(before.st_ctim, after.st_ctim);
}

// The new position for Seek, or -1 when it would lie before the start.
int64_t seekTarget(int64_t offset, uint32_t origin, uint64_t position, uint64_t size)
{
    int64_t base = 0;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = static_cast<int64_t>(position); break;
    case 2: base = static_cast<int64_t>(size); break;
    default: return -1;
    }
    // Rejects a target before the start or past INT64_MAX without computing it: from position 10
    // an offset of -11 gives -1, while from the end of a 100-byte file an offset of -30 gives 70.
    if (offset < 0 ? base < -offset : base > INT64_MAX - offset)
        return -1;
    return base + offset;
}

// Writes all size bytes, however many calls it takes; 0, or the errno of the write that
// failed, with written telling how far it got.
int writeAll(int fd, const void* data, uint32_t size, uint32_t& written) noexcept
{
    const auto* bytes = static_cast<const char*>(data);
    written = 0;
    // Short writes only advance written and loop again; EINTR retries the same remainder without
    // counting anything.
    while (written < size) {
        const ssize_t put = ::write(fd, bytes + written, size - written);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            // written still holds what earlier calls put: for 100 bytes where the first write
            // takes 60 and the second fails, written is 60 and the second write's errno comes
            // back.
            return errno;
        }
        written += static_cast<uint32_t>(put);
    }
    return 0;
}

} // namespace

void SourceReadLog::record(uint32_t index, uint64_t bytesHanded, bool changed) noexcept
{
    // An index beyond the log's count is dropped, so nothing is written past the vector.
    if (index >= fReads.size())
        return;
    // Release stores pair with the acquire loads in bytesHanded and changedWhileRead, so the
    // thread reading after the update sees what the engine's worker thread stored.
    fReads[index].bytesHanded.store(bytesHanded, std::memory_order_release);
    fReads[index].changed.store(changed, std::memory_order_release);
}

uint64_t SourceReadLog::bytesHanded(size_t index) const
{
    // Unlike record, at() throws std::out_of_range for an index past the count.
    return fReads.at(index).bytesHanded.load(std::memory_order_acquire);
}

bool SourceReadLog::changedWhileRead(size_t index) const
{
    return fReads.at(index).changed.load(std::memory_order_acquire);
}

void SourceReadLog::recordFailure(uint32_t index, int error) noexcept
{
    // Only the first caller, on any thread, gets past the exchange; every later failure is
    // dropped.
    if (fFailed.exchange(true, std::memory_order_acq_rel))
        return;
    fFailure = Failure{index, error};
    // Set only after fFailure is filled in, so firstFailure reports none until the Failure is
    // whole rather than read it half written.
    fFailureWritten.store(true, std::memory_order_release);
}

std::optional<SourceReadLog::Failure> SourceReadLog::firstFailure() const
{
    if (!fFailureWritten.load(std::memory_order_acquire))
        return std::nullopt;
    return fFailure;
}

InFileStream::InFileStream(std::shared_ptr<SourceReadLog> log, uint32_t index) noexcept
    : fLog(std::move(log)), fIndex(index)
{
}

// The stream now owns fd and its destructor closes it; opened is the baseline for both Read's
// limit and the change check.
void InFileStream::adopt(int fd, const struct stat& opened) noexcept
{
    fFd = fd;
    fOpened = opened;
}

InFileStream::~InFileStream()
{
    // A stream never given a descriptor records nothing, leaving its source at 0 bytes handed.
    if (fFd < 0)
        return;
    struct stat now;
    // A failed fstat counts as a change, since the file can no longer be shown to be the same;
    // fPosition is what Read handed over.
    const bool changed = ::fstat(fFd, &now) != 0 || changedSince(fOpened, now);
    if (fLog)
        fLog->record(fIndex, fPosition, changed);
    ::close(fFd);
}

HRESULT InFileStream::QueryInterface(const GUID& iid, void** object) noexcept
{
    return answerQuery(iid, object, {IID_IUnknown, IID_ISequentialInStream});
}

HRESULT InFileStream::Read(void* data, uint32_t size, uint32_t* processedSize) noexcept
{
    if (processedSize)
        *processedSize = 0;
    // A negative st_size counts as 0. With 100 bytes at opening, position 80 and 64 asked, 20 are
    // read; at position 100 nothing is asked and processedSize stays 0.
    const uint64_t opened = fOpened.st_size > 0 ? static_cast<uint64_t>(fOpened.st_size) : 0;
    const uint64_t left = opened > fPosition ? opened - fPosition : 0;
    size = static_cast<uint32_t>(std::min<uint64_t>(size, left));
    if (size == 0)
        return S_OK; // the end, as it was when the file was opened
    ssize_t got;
    // A single read: a short count is passed on as processedSize and the engine asks again for the
    // rest.
    do
        got = ::read(fFd, data, size);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        const int error = errno;
        if (fLog)
            fLog->recordFailure(fIndex, error);
        return hresultOfErrno(error);
    }
    fPosition += static_cast<uint64_t>(got);
    if (processedSize)
        *processedSize = static_cast<uint32_t>(got);
    return S_OK;
}

HRESULT OutFileStream::QueryInterface(const GUID& iid, void** object) noexcept
{
    return answerQuery(iid, object, {IID_IUnknown, IID_ISequentialOutStream, IID_IOutStream});
}

HRESULT OutFileStream::Write(const void* data, uint32_t size, uint32_t* processedSize) noexcept
{
    uint32_t written = 0;
    const int error = writeAll(fFd, data, size, written);
    // Bytes written before a failure are still reported, so the engine knows how far the data got.
    if (processedSize)
        *processedSize = written;
    return error == 0 ? S_OK : failed(error);
}

HRESULT OutFileStream::Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) noexcept
{
    static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // Origins 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END; any other is refused before the
    // descriptor is touched.
    if (origin >= std::size(whence))
        return E_INVALIDARG;
    const off_t position = ::lseek(fFd, offset, whence[origin]);
    if (position < 0)
        return failed(errno);
    if (newPosition)
        *newPosition = static_cast<uint64_t>(position);
    return S_OK;
}

HRESULT OutFileStream::SetSize(uint64_t newSize) noexcept
{
    if (::ftruncate(fFd, static_cast<off_t>(newSize)) != 0)
        return failed(errno);
    return S_OK;
}

HRESULT OutFileStream::failed(int error) noexcept
{
    // The compare-exchange succeeds only while no error is kept, so the first errno stays; each
    // caller still gets the HRESULT of its own error.
    int none = 0;
    fFailure.compare_exchange_strong(none, error, std::memory_order_acq_rel);
    return hresultOfErrno(error);
}

HRESULT InArchiveStream::QueryInterface(const GUID& iid, void** object) noexcept
{
    return answerQuery(iid, object, {IID_IUnknown, IID_ISequentialInStream, IID_IInStream});
}

HRESULT InArchiveStream::Read(void* data, uint32_t size, uint32_t* processedSize) noexcept
{
    if (processedSize)
        *processedSize = 0;
    // Relaxed order is enough here because the engine's threads take turns under its own lock.
    const uint64_t position = fPosition.load(std::memory_order_relaxed);
    const uint64_t left = fSize > position ? fSize - position : 0;
    size = static_cast<uint32_t>(std::min<uint64_t>(size, left));
    auto* bytes = static_cast<char*>(data);
    uint32_t done = 0;
    while (done < size) {
        // pread at position plus done leaves the descriptor's offset alone, and the loop keeps
        // asking until the request is filled or the file ends.
        const ssize_t got = ::pread(fFd, bytes + done, size - done, static_cast<off_t>(position + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            int none = 0;
            fReadError.compare_exchange_strong(none, error, std::memory_order_acq_rel);
            // The position moves past the bytes read before the failure, so it agrees with
            // processedSize.
            fPosition.store(position + done, std::memory_order_relaxed);
            if (processedSize)
                *processedSize = done;
            return hresultOfErrno(error);
        }
        if (got == 0)
            break; // shorter than it was: the reader sees the end
        done += static_cast<uint32_t>(got);
    }
    fPosition.store(position + done, std::memory_order_relaxed);
    if (processedSize)
        *processedSize = done;
    return S_OK;
}

HRESULT InArchiveStream::Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) noexcept
{
    const int64_t target = seekTarget(offset, origin, fPosition.load(std::memory_order_relaxed), fSize);
    // An origin above 2 is an invalid argument; a target before the start or overflowing is
    // EINVAL. A target past fSize is allowed, and Read then hands over nothing.
    if (target < 0)
        return origin > 2 ? E_INVALIDARG : hresultOfErrno(EINVAL);
    fPosition.store(static_cast<uint64_t>(target), std::memory_order_relaxed);
    if (newPosition)
        *newPosition = static_cast<uint64_t>(target);
    return S_OK;
}

HRESULT ItemOutStream::QueryInterface(const GUID& iid, void** object) noexcept
{
    return answerQuery(iid, object, {IID_IUnknown, IID_ISequentialOutStream});
}

HRESULT ItemOutStream::Write(const void* data, uint32_t size, uint32_t* processedSize) noexcept
{
    // Once a write has failed, later calls skip writing and only report their bytes as taken.
    if (fWriteError.load(std::memory_order_relaxed) == 0) {
        uint32_t written = 0;
        if (const int error = writeAll(fFd, data, size, written))
            fWriteError.store(error, std::memory_order_release);
    }
    if (processedSize)
        *processedSize = size; // taken, written or not: the item's failure is kept above
    return S_OK;
}

} // namespace sevenzip
