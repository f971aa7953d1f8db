#pragma once
// What our answers to the engine take from the engine's library: strings the engine may
// free with its own SysFreeString, and the freeing of what a value the engine filled in
// holds. A small interface, so that the answers can be tried with memory of a test's own.
#include "platform/sevenzip/engine/EngineInterfaces.h"
#include <string>
#include <string_view>

namespace sevenzip {

class EngineMemory {
public:
    // A string the engine may free; null when out of memory.
    virtual engine::BSTR allocString(const std::wstring& text) const noexcept = 0;
    // Frees what value holds (a string) and empties it.
    virtual void clearValue(engine::PROPVARIANT& value) const noexcept = 0;

protected:
    ~EngineMemory() = default;
};

namespace engine {

// A string in the engine's own layout, for a library that does not export its string
// functions: the length in bytes before the characters, a terminator after them. Null
// when out of memory. Freed by freeEngineString.
BSTR allocEngineString(std::wstring_view text) noexcept;
void freeEngineString(BSTR text) noexcept;

} // namespace engine

} // namespace sevenzip
