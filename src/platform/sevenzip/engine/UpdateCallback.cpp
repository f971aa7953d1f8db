// The writer's answers to the engine during an update: items, properties, source streams.
#include "platform/sevenzip/engine/UpdateCallback.h"
#include "platform/files/SystemError.h"
#include "platform/sevenzip/engine/EngineMemory.h"
#include "platform/sevenzip/engine/FileStreams.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sevenzip {

using namespace engine;

namespace {

void setBool(PROPVARIANT* value, bool flag)
{
    value->vt = VT_BOOL;
    value->boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
}

void setFileTime(PROPVARIANT* value, uint64_t fileTime)
{
    if (fileTime == 0)
        return; // unknown: leave it empty rather than store 1601
    value->vt = VT_FILETIME;
    value->wReserved1 = 0;
    // The 64-bit count is split into halves: 0x01D0000012345678 gives high 0x01D00000 and low
    // 0x12345678.
    value->filetime.dwLowDateTime = static_cast<uint32_t>(fileTime);
    value->filetime.dwHighDateTime = static_cast<uint32_t>(fileTime >> 32);
}

// Opens a source for reading without blocking on a FIFO or device that took the
// file's place since it was listed, with its status in status; -1 with errno set
// otherwise.
int openRegularFile(const HostPath& path, struct stat& status)
{
    // O_NONBLOCK keeps open() from waiting for a writer when a FIFO now stands at the path; it is
    // cleared again below once the file proves regular, so later reads block as usual.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    // error holds the first failed check so that the descriptor can be closed before errno is set,
    // because close may itself change errno.
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (!S_ISREG(status.st_mode))
        error = EINVAL;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

// fSources is sized by the batch's item count and is shared with each InFileStream that stream()
// creates.
UpdateCallback::UpdateCallback(const std::vector<BatchItem>& batch, const EngineMemory& memory,
                               std::function<void(const QByteArray& hostPath)> afterSourceOpened)
    : fBatch(batch),
      fMemory(memory),
      fAfterSourceOpened(std::move(afterSourceOpened)),
      fSources(std::make_shared<SourceReadLog>(batch.size()))
{
}

template <class Body>
HRESULT UpdateCallback::answer(Body&& body) noexcept
{
    // answerWithoutThrowing turns an escaping exception into a result code and passes its text to
    // raise, so the first such message is what raisedError reports.
    return answerWithoutThrowing(std::forward<Body>(body), [this](const char* text) { raise(QString::fromUtf8(text)); });
}

HRESULT UpdateCallback::QueryInterface(const GUID& iid, void** object) noexcept
{
    // Only IUnknown, IProgress and IArchiveUpdateCallback are offered.
    return answerQuery(iid, object, {IID_IUnknown, IID_IProgress, IID_IArchiveUpdateCallback});
}

HRESULT UpdateCallback::SetTotal(uint64_t) noexcept
{
    // Progress is not tracked: both progress calls ignore their values and report success.
    return S_OK;
}

HRESULT UpdateCallback::SetCompleted(const uint64_t*) noexcept
{
    return S_OK;
}

HRESULT UpdateCallback::GetUpdateItemInfo(uint32_t index, int32_t* newData, int32_t* newProps,
                                          uint32_t* indexInArchive) noexcept
{
    // Every item is new in both data and properties, whatever the engine asks, because the archive
    // is built from the batch alone.
    if (index >= fBatch.size())
        return E_INVALIDARG;
    if (newData)
        *newData = 1;
    if (newProps)
        *newProps = 1;
    if (indexInArchive)
        *indexInArchive = UINT32_MAX; // no earlier archive
    return S_OK;
}

HRESULT UpdateCallback::GetProperty(uint32_t index, PROPID propId, PROPVARIANT* value) noexcept
{
    return answer([&] { return property(index, propId, value); });
}

HRESULT UpdateCallback::property(uint32_t index, PROPID propId, PROPVARIANT* value)
{
    // value must be non-null, and an index outside the batch is refused with E_INVALIDARG.
    if (index >= fBatch.size() || !value)
        return E_INVALIDARG;
    const BatchItem& item = fBatch[index];
    *value = PROPVARIANT{};
    switch (propId) {
    case kpidPath: {
        const QString path = item.enginePath();
        if (path.isEmpty())
            break;
        // The string is allocated through the engine's own memory functions so that the engine can
        // free it; a null result means that allocation failed.
        value->bstrVal = fMemory.allocString(path.toStdWString());
        if (!value->bstrVal)
            return E_OUTOFMEMORY;
        value->vt = VT_BSTR;
        break;
    }
    case kpidIsDir:
        setBool(value, item.isDirectory);
        break;
    case kpidSize:
        value->vt = VT_UI8;
        value->uhVal = item.size;
        break;
    case kpidAttrib:
        value->vt = VT_UI4;
        value->ulVal = item.attributes;
        break;
    case kpidCTime:
        setFileTime(value, item.creationTime);
        break;
    case kpidMTime:
        setFileTime(value, item.lastWriteTime);
        break;
    case kpidIsAnti:
        setBool(value, item.isAnti);
        break;
    default:
        break; // everything else, the access time among it, stays empty
    }
    return S_OK;
}

HRESULT UpdateCallback::GetStream(uint32_t index, ISequentialInStream** inStream) noexcept
{
    return answer([&] { return stream(index, inStream); });
}

HRESULT UpdateCallback::stream(uint32_t index, ISequentialInStream** inStream)
{
    if (!inStream)
        return E_INVALIDARG;
    *inStream = nullptr;
    if (index >= fBatch.size())
        return E_INVALIDARG;
    const BatchItem& item = fBatch[index];
    // Directories and anti-items carry no data, so they get S_OK with a null stream.
    if (item.isDirectory || item.isAnti)
        return S_OK;
    // The stream first: should making it fail, no descriptor is left open.
    ComPtr<InFileStream> source(new InFileStream(fSources, index));
    struct stat opened;
    const HostPath hostPath = item.hostPath();
    const int fd = openRegularFile(hostPath, opened);
    if (fd < 0) {
        const int error = errno;
        // The message is kept for raisedError, and the errno goes back inside the result code:
        // EACCES (13) becomes 0x8800000D.
        raise(QStringLiteral("Cannot open file \"%1\". %2").arg(item.sourcePath(), files::SysErrorMessage(error)));
        return hresultOfErrno(error);
    }
    source->adopt(fd, opened);
    if (fAfterSourceOpened) {
        try {
            fAfterSourceOpened(hostPath.bytes());
        } catch (...) {
            // a test's hook; the save goes on
        }
    }
    *inStream = source.release();
    return S_OK;
}

HRESULT UpdateCallback::SetOperationResult(int32_t) noexcept
{
    // The per-item result code is ignored; what each source gave is recorded in sources().
    return S_OK;
}

void UpdateCallback::raise(const QString& message)
{
    std::lock_guard lock(fMutex);
    // Only the first message is kept; later ones, which may come from the other thread, are
    // dropped under the same lock.
    if (!fRaisedError)
        fRaisedError = message;
}

std::optional<QString> UpdateCallback::raisedError() const
{
    std::lock_guard lock(fMutex);
    // The message is returned as a copy, so the caller holds nothing that points into the guarded
    // field.
    return fRaisedError;
}

} // namespace sevenzip
