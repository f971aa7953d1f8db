#pragma once
// One setting of a format handler ("tc" for the writer, "mt" for extraction), given
// through the handler's ISetProperties.
#include "platform/sevenzip/engine/ComObject.h"
#include "platform/sevenzip/engine/EngineInterfaces.h"
#include <optional>

namespace sevenzip {

// The handler's answer, or none when it takes no settings at all.
inline std::optional<engine::HRESULT> setHandlerProperty(engine::IUnknown& handler, const wchar_t* name,
                                                         const engine::PROPVARIANT& value) noexcept
{
    ComPtr<engine::ISetProperties> properties;
    if (handler.QueryInterface(engine::IID_ISetProperties, properties.out()) != engine::S_OK || !properties)
        return std::nullopt;
    return properties->SetProperties(&name, &value, 1);
}

} // namespace sevenzip
