#pragma once
// What each of our extraction callbacks answers alike: the interfaces it offers (the
// results the engine reports apart from an item's own among them), and no interest in
// progress or in an item's preparation.
#include "platform/sevenzip/engine/ComObject.h"

namespace sevenzip {

class ExtractCallbackBase : public ComObject<engine::IArchiveExtractCallback>,
                            public engine::IArchiveExtractCallbackMessage2 {
public:
    engine::HRESULT QueryInterface(const GUID& iid, void** object) noexcept override
    {
        if (object && iid == engine::IID_IArchiveExtractCallbackMessage2) {
            *object = static_cast<engine::IArchiveExtractCallbackMessage2*>(this);
            AddRef();
            return engine::S_OK;
        }
        return answerQuery(iid, object,
                           {engine::IID_IUnknown, engine::IID_IProgress, engine::IID_IArchiveExtractCallback});
    }
    engine::ULONG AddRef() noexcept override { return ComObject::AddRef(); }
    engine::ULONG Release() noexcept override { return ComObject::Release(); }

    engine::HRESULT SetTotal(uint64_t) noexcept override { return engine::S_OK; }
    engine::HRESULT SetCompleted(const uint64_t*) noexcept override { return engine::S_OK; }
    engine::HRESULT PrepareOperation(int32_t) noexcept override { return engine::S_OK; }
};

} // namespace sevenzip
