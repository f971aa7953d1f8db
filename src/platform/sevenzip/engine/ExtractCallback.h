#pragma once
// Takes the engine's extraction of chosen items: asks the target for each item's
// descriptor, writes the item's data there, and tells the target how each item ended.
#include "platform/sevenzip/ArchiveEntry.h"
#include "platform/sevenzip/engine/ExtractCallbackBase.h"
#include "platform/sevenzip/engine/FileStreams.h"
#include <QString>
#include <mutex>
#include <optional>
#include <vector>

namespace sevenzip {

class ExtractCallback final : public ExtractCallbackBase {
public:
    // items by the engine's index; both outlive the run.
    ExtractCallback(const std::vector<ArchiveEntry>& items, ExtractTarget& target);

    engine::HRESULT GetStream(uint32_t index, engine::ISequentialOutStream** outStream,
                              int32_t askExtractMode) noexcept override;
    engine::HRESULT SetOperationResult(int32_t result) noexcept override;
    engine::HRESULT ReportExtractResult(uint32_t indexType, uint32_t index, int32_t result) noexcept override;

    // After the run: ends the item the engine left in the middle, if any, with why.
    void endUnfinished(const QString& why) noexcept;
    // A failure the engine reported for no single item (a solid block whose end is
    // damaged after its items were complete), in words; none when there was none.
    std::optional<QString> runFailure() const;

private:
    ~ExtractCallback() override = default;
    void finishCurrent(const std::optional<QString>& failure) noexcept; // with fMutex held

    const std::vector<ArchiveEntry>& fItems;
    ExtractTarget& fTarget;
    mutable std::mutex fMutex;
    const ArchiveEntry* fCurrent = nullptr; // the item being written, guarded by fMutex
    ComPtr<ItemOutStream> fStream;          // its stream, guarded by fMutex
    std::optional<QString> fItemFailure;    // reported apart for it, guarded by fMutex
    std::optional<QString> fRunFailure;     // guarded by fMutex
};

} // namespace sevenzip
