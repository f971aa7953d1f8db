#pragma once
// The writer's answers to the engine during an update: every batch item is new, with
// its properties and a stream over its source file. The engine calls GetStream and
// SetOperationResult on a worker thread while the calling thread asks for properties
// and reports progress.
#include "platform/sevenzip/engine/ComObject.h"
#include "platform/sevenzip/engine/FileStreams.h"
#include "platform/sevenzip/BatchItem.h"
#include <QByteArray>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace sevenzip {

class EngineMemory;

class UpdateCallback final : public ComObject<engine::IArchiveUpdateCallback> {
public:
    // memory: the engine library's, or a test's own; afterSourceOpened: the save's hook
    // (SaveHooks), if any.
    UpdateCallback(const std::vector<BatchItem>& batch, const EngineMemory& memory,
                   std::function<void(const QByteArray& hostPath)> afterSourceOpened = {});

    engine::HRESULT QueryInterface(const GUID& iid, void** object) noexcept override;
    engine::HRESULT SetTotal(uint64_t total) noexcept override;
    engine::HRESULT SetCompleted(const uint64_t* completed) noexcept override;
    engine::HRESULT GetUpdateItemInfo(uint32_t index, int32_t* newData, int32_t* newProps,
                                      uint32_t* indexInArchive) noexcept override;
    engine::HRESULT GetProperty(uint32_t index, engine::PROPID propId, engine::PROPVARIANT* value) noexcept override;
    engine::HRESULT GetStream(uint32_t index, engine::ISequentialInStream** inStream) noexcept override;
    engine::HRESULT SetOperationResult(int32_t operationResult) noexcept override;

    // The first error message our answers raised into the update, if any.
    std::optional<QString> raisedError() const;

    // What the engine read of each source, complete once the update has returned.
    const SourceReadLog& sources() const { return *fSources; }

private:
    // The answers that may throw (allocation, text conversion, the mutex); the engine's
    // methods above run them through answer(), which turns an exception into a code.
    engine::HRESULT property(uint32_t index, engine::PROPID propId, engine::PROPVARIANT* value);
    engine::HRESULT stream(uint32_t index, engine::ISequentialInStream** inStream);
    template <class Body>
    engine::HRESULT answer(Body&& body) noexcept;

    void raise(const QString& message);

    const std::vector<BatchItem>& fBatch; // unchanged while the update runs
    const EngineMemory& fMemory;
    const std::function<void(const QByteArray&)> fAfterSourceOpened;
    std::shared_ptr<SourceReadLog> fSources; // shared with the source streams
    mutable std::mutex fMutex;
    std::optional<QString> fRaisedError; // guarded by fMutex
};

} // namespace sevenzip
