// The reader's answers to the engine during an extraction.
#include "platform/sevenzip/engine/ExtractCallback.h"
#include "platform/files/SystemError.h"
#include "platform/sevenzip/engine/OpenedArchive.h"

namespace sevenzip {

using namespace engine;

namespace {

void ignoreMessage(const char*) {}

} // namespace

ExtractCallback::ExtractCallback(const std::vector<ArchiveEntry>& items, ExtractTarget& target)
    : fItems(items), fTarget(target)
{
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
            if (indexType == kInArchiveIndex && fCurrent && fCurrent->index == index) {
                if (!fItemFailure)
                    fItemFailure = operationResultText(result);
            } else if (!fRunFailure) {
                fRunFailure = reportedFailureText(
                    indexType, index, result, index < fItems.size() ? std::optional(fItems[index].path) : std::nullopt);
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
