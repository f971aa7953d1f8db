#pragma once
// A value the engine fills in (an item's or an archive's property), freed through the
// engine's own memory functions when it goes: the engine's strings are its own blocks.
#include "platform/sevenzip/engine/EngineMemory.h"
#include <QString>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <utility>

namespace sevenzip {

class PropertyValue {
public:
    explicit PropertyValue(const EngineMemory& memory) noexcept : fMemory(&memory) {}
    PropertyValue(PropertyValue&& other) noexcept
        : fMemory(other.fMemory), fValue(std::exchange(other.fValue, engine::PROPVARIANT{}))
    {
    }
    PropertyValue(const PropertyValue&) = delete;
    PropertyValue& operator=(const PropertyValue&) = delete;
    PropertyValue& operator=(PropertyValue&&) = delete;
    ~PropertyValue() { fMemory->clearValue(fValue); }

    // For the engine to fill in; whatever it held before is freed. A call that fails
    // leaves it empty (see keepIf).
    engine::PROPVARIANT* out() noexcept
    {
        fMemory->clearValue(fValue);
        return &fValue;
    }
    // Keeps the value only if the call that filled it answered S_OK.
    PropertyValue& keepIf(engine::HRESULT result) noexcept
    {
        if (result != engine::S_OK)
            fMemory->clearValue(fValue);
        return *this;
    }

    const engine::PROPVARIANT& value() const noexcept { return fValue; }

    std::optional<uint64_t> number() const noexcept
    {
        if (fValue.vt == engine::VT_UI4)
            return fValue.ulVal;
        if (fValue.vt == engine::VT_UI8)
            return fValue.uhVal;
        return std::nullopt;
    }
    std::optional<bool> boolean() const noexcept
    {
        if (fValue.vt == engine::VT_BOOL)
            return fValue.boolVal != engine::VARIANT_FALSE;
        return std::nullopt;
    }
    // FILETIME: 100 ns since 1601 UTC.
    std::optional<uint64_t> fileTime() const noexcept
    {
        if (fValue.vt != engine::VT_FILETIME)
            return std::nullopt;
        return (uint64_t(fValue.filetime.dwHighDateTime) << 32) | fValue.filetime.dwLowDateTime;
    }
    // Empty when the value holds no text.
    QString text() const
    {
        if (fValue.vt != engine::VT_BSTR || !fValue.bstrVal)
            return {};
        // The engine's characters are UTF-32; names of thousands of items are read this
        // way, and nearly all are in the basic plane: copied straight, the rest converted.
        const wchar_t* characters = fValue.bstrVal;
        const size_t length = std::wcslen(characters);
        QString text(qsizetype(length), Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (size_t i = 0; i < length; ++i) {
            const auto c = static_cast<uint32_t>(characters[i]);
            if (c >= 0xD800 && (c < 0xE000 || c > 0xFFFF))
                return QString::fromWCharArray(characters, qsizetype(length));
            out[i] = static_cast<char16_t>(c);
        }
        return text;
    }

private:
    const EngineMemory* fMemory;
    engine::PROPVARIANT fValue{};
};

} // namespace sevenzip
