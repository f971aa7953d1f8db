// The reader's answers to the engine during an extraction.
#include "platform/sevenzip/engine/ExtractCallback.h"
#include "platform/files/SystemError.h"
#include "platform/sevenzip/engine/OpenedArchive.h"

namespace sevenzip {

using namespace engine;

namespace {

enum EventIndexType : uint32_t { kInArchiveIndex = 1, kBlockIndex = 2 };

void ignoreMessage(const char*) {}

} // namespace

ExtractCallback::ExtractCallback(const std::vector<ArchiveEntry>& items, ExtractTarget& target)
    : fItems(items), fTarget(target)
{
}

HRESULT ExtractCallback::QueryInterface(const GUID& iid, void** object) noexcept
{
    if (object && iid == IID_IArchiveExtractCallbackMessage2) {
        *object = static_cast<IArchiveExtractCallbackMessage2*>(this);
        AddRef();
        return S_OK;
    }
    return answerQuery(iid, object, {IID_IUnknown, IID_IProgress, IID_IArchiveExtractCallback});
}

HRESULT ExtractCallback::GetStream(uint32_t index, ISequentialOutStream** outStream, int32_t askExtractMode) noexcept
{
    if (!outStream)
        return E_INVALIDARG;
    *outStream = nullptr;
    if (askExtractMode != kExtractModeExtract || index >= fItems.size())
        return S_OK; // an item the engine passes over on its way to a chosen one
    return answerWithoutThrowing(
        [&] {
            std::lock_guard lock(fMutex);
            if (fCurrent) // the engine moved on without an end for it
                finishCurrent(QStringLiteral("not extracted"));
            const int fd = fTarget.open(fItems[index]);
            if (fd < 0)
                return S_OK; // skipped: the engine decodes past it
            fStream = ComPtr<ItemOutStream>(new ItemOutStream(fd));
            fCurrent = &fItems[index];
            fStream->AddRef();
            *outStream = fStream.get();
            return S_OK;
        },
        ignoreMessage);
}

HRESULT ExtractCallback::SetOperationResult(int32_t result) noexcept
{
    return answerWithoutThrowing(
        [&] {
            std::lock_guard lock(fMutex);
            if (!fCurrent)
                return S_OK;
            // A failed write first: it is why the file is not whole, whatever the CRC says.
            std::optional<QString> failure;
            if (const int error = fStream->writeError())
                failure = files::SysErrorMessage(error);
            else if (result != kOperationOk)
                failure = operationResultText(result);
            else
                failure = fItemFailure;
            finishCurrent(failure);
            return S_OK;
        },
        ignoreMessage);
}

HRESULT ExtractCallback::ReportExtractResult(uint32_t indexType, uint32_t index, int32_t result) noexcept
{
    if (result == kOperationOk)
        return S_OK;
    return answerWithoutThrowing(
        [&] {
            std::lock_guard lock(fMutex);
            const QString how = operationResultText(result);
            if (indexType == kInArchiveIndex && fCurrent && fCurrent->index == index) {
                if (!fItemFailure)
                    fItemFailure = how;
            } else if (!fRunFailure) {
                if (indexType == kInArchiveIndex && index < fItems.size())
                    fRunFailure = fItems[index].path + QStringLiteral(": ") + how;
                else if (indexType == kBlockIndex)
                    fRunFailure = QStringLiteral("solid block %1: %2").arg(index).arg(how);
                else
                    fRunFailure = how;
            }
            return S_OK; // the other items still go on
        },
        ignoreMessage);
}

void ExtractCallback::finishCurrent(const std::optional<QString>& failure) noexcept
{
    const ArchiveEntry* entry = std::exchange(fCurrent, nullptr);
    fStream.reset();
    fItemFailure.reset();
    fTarget.finish(*entry, failure);
}

void ExtractCallback::endUnfinished(const QString& why) noexcept
{
    std::lock_guard lock(fMutex);
    if (fCurrent)
        finishCurrent(why);
}

std::optional<QString> ExtractCallback::runFailure() const
{
    std::lock_guard lock(fMutex);
    return fRunFailure;
}

} // namespace sevenzip
