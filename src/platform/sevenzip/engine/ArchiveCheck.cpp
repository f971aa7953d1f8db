#include "platform/sevenzip/engine/ArchiveCheck.h"
#include "platform/files/SystemError.h"
#include "platform/sevenzip/engine/EngineLibrary.h"
#include "platform/sevenzip/engine/FileStreams.h"
#include "platform/sevenzip/engine/UpdateCallback.h"
#include "platform/sysutils/SysUtils.h"
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace sevenzip {

using namespace engine;

namespace {

// How the engine reports a result apart from an item's own (IArchiveExtractCallbackMessage2).
enum EventIndexType : uint32_t { kNoIndex = 0, kInArchiveIndex = 1, kBlockIndex = 2 };

constexpr uint32_t kAllItems = 0xFFFFFFFFu;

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

std::optional<uint64_t> numberIn(const PROPVARIANT& value)
{
    if (value.vt == VT_UI4)
        return value.ulVal;
    if (value.vt == VT_UI8)
        return value.uhVal;
    return std::nullopt;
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
class TestCallback final : public ComObject<IArchiveExtractCallback>, public IArchiveExtractCallbackMessage2 {
public:
    struct Failure {
        uint32_t indexType;
        uint32_t index;
        int32_t result;
    };

    explicit TestCallback(uint32_t count) : fTested(count) {}

    HRESULT QueryInterface(const GUID& iid, void** object) noexcept override
    {
        if (object && iid == IID_IArchiveExtractCallbackMessage2) {
            *object = static_cast<IArchiveExtractCallbackMessage2*>(this);
            AddRef();
            return S_OK;
        }
        return answerQuery(iid, object, {IID_IUnknown, IID_IProgress, IID_IArchiveExtractCallback});
    }
    ULONG AddRef() noexcept override { return ComObject::AddRef(); }
    ULONG Release() noexcept override { return ComObject::Release(); }

    HRESULT SetTotal(uint64_t) noexcept override { return S_OK; }
    HRESULT SetCompleted(const uint64_t*) noexcept override { return S_OK; }

    // No stream: in test mode the engine decodes and checks without writing anywhere.
    HRESULT GetStream(uint32_t index, ISequentialOutStream** outStream, int32_t) noexcept override
    {
        if (outStream)
            *outStream = nullptr;
        fCurrent.store(index, std::memory_order_relaxed);
        return S_OK;
    }
    HRESULT PrepareOperation(int32_t) noexcept override { return S_OK; }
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

class Checker {
public:
    Checker(const EngineLibrary& library, const QString& displayPath) : fLibrary(library), fDisplayPath(displayPath) {}
    ~Checker()
    {
        if (fArchive)
            fArchive->Close();
    }

    void run(const GUID& classId, int fd, const std::vector<BatchItem>& batch, const SourceReadLog& sources);

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw Exception(QStringLiteral("The new archive \"%1\" failed its check: %2").arg(fDisplayPath, what));
    }
    [[noreturn]] void failItem(uint32_t index, const QString& how) const
    {
        fail(pathAt(index) + QStringLiteral(": ") + how);
    }

    std::optional<uint64_t> archiveNumber(PROPID propId) const;
    std::optional<uint64_t> itemNumber(uint32_t index, PROPID propId) const;
    QString pathAt(uint32_t index) const;
    void open(int fd, uint64_t size);
    void matchItems(const std::vector<BatchItem>& batch, const SourceReadLog& sources);
    void testItems();

    const EngineLibrary& fLibrary;
    const QString& fDisplayPath;
    ComPtr<IInArchive> fArchive;
    uint32_t fCount = 0;
};

std::optional<uint64_t> Checker::archiveNumber(PROPID propId) const
{
    PROPVARIANT value{};
    const HRESULT result = fArchive->GetArchiveProperty(propId, &value);
    const std::optional<uint64_t> number = result == S_OK ? numberIn(value) : std::nullopt;
    fLibrary.clearValue(value);
    return number;
}

std::optional<uint64_t> Checker::itemNumber(uint32_t index, PROPID propId) const
{
    PROPVARIANT value{};
    const HRESULT result = fArchive->GetProperty(index, propId, &value);
    const std::optional<uint64_t> number = result == S_OK ? numberIn(value) : std::nullopt;
    fLibrary.clearValue(value);
    return number;
}

QString Checker::pathAt(uint32_t index) const
{
    PROPVARIANT value{};
    QString path;
    if (fArchive->GetProperty(index, kpidPath, &value) == S_OK && value.vt == VT_BSTR && value.bstrVal)
        path = QString::fromWCharArray(value.bstrVal);
    fLibrary.clearValue(value);
    return path.isEmpty() ? QStringLiteral("item %1").arg(index) : path;
}

void Checker::open(int fd, uint64_t size)
{
    ComPtr<InArchiveStream> stream(new InArchiveStream(fd, size));
    ComPtr<OpenCallback> callback(new OpenCallback);
    const uint64_t startOnly = 0; // the archive starts at the file's start
    const HRESULT opened = fArchive->Open(stream.get(), &startOnly, callback.get());
    const uint64_t errors = archiveNumber(kpidErrorFlags).value_or(0);
    if (errors != 0)
        fail(archiveFlagText(static_cast<uint32_t>(errors)));
    if (opened == S_FALSE)
        fail(archiveFlagText(kArchiveIsNotArc));
    if (opened != S_OK)
        fail(engineErrorText(opened));
    if (const uint64_t warnings = archiveNumber(kpidWarningFlags).value_or(0))
        fail(archiveFlagText(static_cast<uint32_t>(warnings)));
    if (const std::optional<uint64_t> physical = archiveNumber(kpidPhySize); physical && *physical != size) {
        fail(*physical < size ? archiveFlagText(kArchiveDataAfterEnd) : archiveFlagText(kArchiveUnexpectedEnd));
    }
    if (fArchive->GetNumberOfItems(&fCount) != S_OK)
        fail(archiveFlagText(kArchiveHeadersError));
}

// Pairs every stored item with a batch item of the same path and size. The batch may
// hold one source twice (two masks matching it), so paths pair as multisets; stored
// items come in the engine's order, which is not the batch's.
void Checker::matchItems(const std::vector<BatchItem>& batch, const SourceReadLog& sources)
{
    std::vector<std::pair<size_t, uint32_t>> byHash; // hash of the path, batch index
    byHash.reserve(batch.size());
    for (size_t i = 0; i < batch.size(); ++i)
        byHash.emplace_back(qHash(enginePathOf(batch[i])), static_cast<uint32_t>(i));
    std::sort(byHash.begin(), byHash.end());
    std::vector<bool> paired(batch.size());

    for (uint32_t stored = 0; stored < fCount; ++stored) {
        const QString path = pathAt(stored);
        const uint64_t size = itemNumber(stored, kpidSize).value_or(0);
        const auto [first, last] =
            std::equal_range(byHash.begin(), byHash.end(), std::make_pair(qHash(path), uint32_t(0)),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        std::optional<size_t> samePath, sameSize;
        for (auto candidate = first; candidate != last && !sameSize; ++candidate) {
            const size_t index = candidate->second;
            if (paired[index] || enginePathOf(batch[index]) != path)
                continue;
            if (!samePath)
                samePath = index;
            if (sources.bytesHanded(index) == size)
                sameSize = index;
        }
        if (!samePath)
            failItem(stored, QStringLiteral("not one of the files saved"));
        if (!sameSize) {
            failItem(stored, QStringLiteral("%1 bytes stored, %2 bytes read")
                                 .arg(size)
                                 .arg(sources.bytesHanded(*samePath)));
        }
        paired[*sameSize] = true;
    }
    const auto unpaired = std::find(paired.begin(), paired.end(), false);
    if (unpaired != paired.end())
        fail(enginePathOf(batch[size_t(unpaired - paired.begin())]) + QStringLiteral(": missing"));
}

void Checker::testItems()
{
    ComPtr<TestCallback> callback(new TestCallback(fCount));
    const HRESULT result = fArchive->Extract(nullptr, kAllItems, 1, callback.get());
    if (const std::optional<TestCallback::Failure> failure = callback->failure()) {
        const QString how = operationResultText(failure->result);
        if (failure->indexType == kInArchiveIndex && failure->index < fCount)
            failItem(failure->index, how);
        if (failure->indexType == kBlockIndex)
            fail(QStringLiteral("solid block %1: %2").arg(failure->index).arg(how));
        fail(how);
    }
    if (result != S_OK)
        fail(engineErrorText(result));
    for (uint32_t index = 0; index < fCount; ++index) {
        if (!callback->tested(index))
            failItem(index, QStringLiteral("not tested"));
    }
}

void Checker::run(const GUID& classId, int fd, const std::vector<BatchItem>& batch, const SourceReadLog& sources)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        fail(files::SysErrorMessage(errno));
    *fArchive.out() = fLibrary.createObject(classId, IID_IInArchive);
    open(fd, static_cast<uint64_t>(status.st_size));
    matchItems(batch, sources);
    testItems();
}

} // namespace

void CheckWrittenArchive(const EngineLibrary& library, const GUID& classId, int fd,
                         const std::vector<BatchItem>& batch, const SourceReadLog& sources,
                         const QString& displayPath)
{
    Checker(library, displayPath).run(classId, fd, batch, sources);
}

} // namespace sevenzip
