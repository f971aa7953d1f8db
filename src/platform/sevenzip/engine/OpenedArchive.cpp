// An archive file opened through the engine's reader of its format.
#include "platform/sevenzip/engine/OpenedArchive.h"
#include "platform/sevenzip/engine/EngineLibrary.h"
#include "platform/sevenzip/engine/ExtractCallbackBase.h"
#include "platform/sevenzip/engine/HandlerProperty.h"
#include <atomic>
#include <mutex>
#include <utility>

namespace sevenzip {

using namespace engine;

namespace {

constexpr uint32_t kAllItems = 0xFFFFFFFFu;

// The first of the archive's error or warning flags, in words.
QString archiveFlagText(uint32_t flags)
{
    static const std::pair<uint32_t, const char*> texts[] = {
        {kArchiveIsNotArc, "it cannot be opened as an archive"},
        {kArchiveHeadersError, "headers error"},
        {kArchiveEncryptedHeadersError, "headers error in encrypted archive"},
        {kArchiveUnavailableStart, "unavailable start of archive"},
        {kArchiveUnconfirmedStart, "unconfirmed start of archive"},
        {kArchiveUnexpectedEnd, "unexpected end of archive"},
        {kArchiveDataAfterEnd, "data after the end of archive"},
        {kArchiveUnsupportedMethod, "unsupported method"},
        {kArchiveUnsupportedFeature, "unsupported feature"},
        {kArchiveDataError, "data error"},
        {kArchiveCrcError, "CRC error"},
    };
    for (const auto& [flag, text] : texts) {
        if (flags & flag)
            return QString::fromLatin1(text);
    }
    return QStringLiteral("archive error 0x%1").arg(flags, 0, 16);
}

ArchiveFault damage(QString reason)
{
    return ArchiveFault{ArchiveFault::damaged, std::move(reason), 0};
}

// A code the engine ended with: lack of memory or an abort says nothing of the archive;
// any other code comes from reading it.
ArchiveFault engineFault(HRESULT result)
{
    const bool ownReason = result == E_OUTOFMEMORY || result == E_ABORT;
    return ArchiveFault{ownReason ? ArchiveFault::engineFailed : ArchiveFault::damaged, engineErrorText(result), 0};
}

// Extraction decodes on one thread. The engine's second LZMA2 thread only reads ahead,
// into buffers of about eight dictionaries (a 16 MB dictionary: 58 against 40 MB of peak
// memory on a company's archive), and a restore's time is mostly the files it writes.
// Should the format refuse the setting, the engine's defaults stay.
void decodeOnOneThread(IInArchive& archive)
{
    PROPVARIANT value{};
    value.vt = VT_UI4;
    value.ulVal = 1;
    setHandlerProperty(archive, L"mt", value);
}

class OpenCallback final : public ComObject<IArchiveOpenCallback> {
public:
    HRESULT QueryInterface(const GUID& iid, void** object) noexcept override
    {
        return answerQuery(iid, object, {IID_IUnknown, IID_IArchiveOpenCallback});
    }
    HRESULT SetTotal(const uint64_t*, const uint64_t*) noexcept override { return S_OK; }
    HRESULT SetCompleted(const uint64_t*, const uint64_t*) noexcept override { return S_OK; }
};

// Takes the results of a test run: every item must be reported OK, once. The first
// failure stops the run.
class TestCallback final : public ExtractCallbackBase {
public:
    struct Failure {
        uint32_t indexType;
        uint32_t index;
        int32_t result;
    };

    explicit TestCallback(uint32_t count) : fTested(count) {}

    // No stream: in test mode the engine decodes and checks without writing anywhere.
    HRESULT GetStream(uint32_t index, ISequentialOutStream** outStream, int32_t) noexcept override
    {
        if (outStream)
            *outStream = nullptr;
        fCurrent.store(index, std::memory_order_relaxed);
        return S_OK;
    }
    HRESULT SetOperationResult(int32_t result) noexcept override
    {
        const uint32_t index = fCurrent.load(std::memory_order_relaxed);
        if (result != kOperationOk)
            return fail({kInArchiveIndex, index, result});
        if (index < fTested.size())
            fTested[index].store(true, std::memory_order_relaxed);
        return S_OK;
    }
    HRESULT ReportExtractResult(uint32_t indexType, uint32_t index, int32_t result) noexcept override
    {
        return result == kOperationOk ? S_OK : fail({indexType, index, result});
    }

    std::optional<Failure> failure() const
    {
        std::lock_guard lock(fMutex);
        return fFailure;
    }
    bool tested(uint32_t index) const { return fTested.at(index).load(std::memory_order_relaxed); }

private:
    ~TestCallback() override = default;

    // Stops the run. Should the lock fail, the run stops all the same, with E_FAIL, and
    // the check reports that instead of the item.
    HRESULT fail(const Failure& failure) noexcept
    {
        return answerWithoutThrowing(
            [&] {
                std::lock_guard lock(fMutex);
                if (!fFailure)
                    fFailure = failure;
                return E_ABORT;
            },
            [](const char*) {});
    }

    std::vector<std::atomic<bool>> fTested;
    std::atomic<uint32_t> fCurrent{kAllItems};
    mutable std::mutex fMutex;
    std::optional<Failure> fFailure; // guarded by fMutex
};

} // namespace

QString reportedFailureText(uint32_t indexType, uint32_t index, int32_t result, const std::optional<QString>& itemPath)
{
    const QString how = operationResultText(result);
    if (indexType == kInArchiveIndex && itemPath)
        return *itemPath + QStringLiteral(": ") + how;
    if (indexType == kBlockIndex)
        return QStringLiteral("solid block %1: %2").arg(index).arg(how);
    return how;
}

QString operationResultText(int32_t result)
{
    switch (result) {
    case kOperationUnsupportedMethod: return QStringLiteral("unsupported method");
    case kOperationDataError: return QStringLiteral("data error");
    case kOperationCrcError: return QStringLiteral("CRC error");
    case kOperationUnavailable: return QStringLiteral("unavailable data");
    case kOperationUnexpectedEnd: return QStringLiteral("unexpected end of data");
    case kOperationDataAfterEnd: return QStringLiteral("data after the end of the payload data");
    case kOperationIsNotArc: return QStringLiteral("is not archive");
    case kOperationHeadersError: return QStringLiteral("headers error");
    case kOperationWrongPassword: return QStringLiteral("wrong password");
    default: return QStringLiteral("error %1").arg(result);
    }
}

OpenedArchive::OpenedArchive(const EngineLibrary& library, const GUID& classId, int fd, uint64_t size)
    : fLibrary(library), fFd(fd), fSize(size)
{
    *fArchive.out() = library.createObject(classId, IID_IInArchive);
}

OpenedArchive::~OpenedArchive()
{
    if (fStream)
        fArchive->Close();
}

std::optional<ArchiveFault> OpenedArchive::unreadable() const
{
    if (const int error = fStream ? fStream->readError() : 0)
        return ArchiveFault{ArchiveFault::unreadable, {}, error};
    return std::nullopt;
}

std::optional<uint64_t> OpenedArchive::archiveNumber(PROPID propId) const
{
    PropertyValue value(fLibrary);
    return value.keepIf(fArchive->GetArchiveProperty(propId, value.out())).number();
}

PropertyValue OpenedArchive::property(uint32_t index, PROPID propId) const
{
    PropertyValue value(fLibrary);
    value.keepIf(fArchive->GetProperty(index, propId, value.out()));
    return value;
}

QString OpenedArchive::pathAt(uint32_t index) const
{
    const QString path = property(index, kpidPath).text();
    return path.isEmpty() ? QStringLiteral("item %1").arg(index) : path;
}

std::optional<ArchiveFault> OpenedArchive::open()
{
    fStream = ComPtr<InArchiveStream>(new InArchiveStream(fFd, fSize));
    ComPtr<OpenCallback> callback(new OpenCallback);
    const uint64_t startOnly = 0; // the archive starts at the file's start
    const HRESULT opened = fArchive->Open(fStream.get(), &startOnly, callback.get());
    // A failed read may show as anything (no archive, a headers error): it comes first.
    if (std::optional<ArchiveFault> fault = unreadable())
        return fault;
    if (const uint64_t errors = archiveNumber(kpidErrorFlags).value_or(0))
        return damage(archiveFlagText(static_cast<uint32_t>(errors)));
    if (opened == S_FALSE)
        return damage(archiveFlagText(kArchiveIsNotArc));
    if (opened != S_OK)
        return engineFault(opened);
    if (const uint64_t warnings = archiveNumber(kpidWarningFlags).value_or(0))
        return damage(archiveFlagText(static_cast<uint32_t>(warnings)));
    // Defensive where the physical size exceeds the file: the engine reports a cut archive
    // by its error flags above; no test reaches that side of it.
    if (const std::optional<uint64_t> physical = archiveNumber(kpidPhySize); physical && *physical != fSize) {
        return damage(*physical < fSize ? archiveFlagText(kArchiveDataAfterEnd)
                                        : archiveFlagText(kArchiveUnexpectedEnd));
    }
    if (fArchive->GetNumberOfItems(&fCount) != S_OK)
        return damage(archiveFlagText(kArchiveHeadersError));
    return std::nullopt;
}

std::optional<ArchiveFault> OpenedArchive::testAll()
{
    ComPtr<TestCallback> callback(new TestCallback(fCount));
    const HRESULT result = fArchive->Extract(nullptr, kAllItems, kExtractModeTest, callback.get());
    if (std::optional<ArchiveFault> fault = unreadable())
        return fault;
    if (const std::optional<TestCallback::Failure> failure = callback->failure()) {
        // In test mode the engine has reported every failure by item so far; a block's or
        // another index's failure is named as well should it ever come.
        return damage(reportedFailureText(failure->indexType, failure->index, failure->result,
                                          failure->index < fCount ? std::optional(pathAt(failure->index))
                                                                  : std::nullopt));
    }
    if (result != S_OK)
        return engineFault(result);
    // Defensive: an engine that skips an item without a word would pass unnoticed
    // otherwise; the engine reports every item, so no test reaches this.
    for (uint32_t index = 0; index < fCount; ++index) {
        if (!callback->tested(index))
            return damage(pathAt(index) + QStringLiteral(": not tested"));
    }
    return std::nullopt;
}

std::optional<ArchiveFault> OpenedArchive::extract(const std::vector<uint32_t>& indices,
                                                   IArchiveExtractCallback& callback)
{
    decodeOnOneThread(*fArchive.get());
    const HRESULT result = fArchive->Extract(indices.data(), static_cast<uint32_t>(indices.size()),
                                             kExtractModeExtract, &callback);
    if (std::optional<ArchiveFault> fault = unreadable())
        return fault;
    if (result != S_OK)
        return engineFault(result);
    return std::nullopt;
}

} // namespace sevenzip
