#pragma once
// The engine's result codes (HRESULTs) and their texts. An errno value travels inside a
// code of its own range; every other code is the engine's, never an errno value.
#include <QString>
#include <cstdint>

namespace sevenzip::engine {

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u); // CreateObject: no such class
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// How the engine carries an errno value as a result code: in the low 16 bits.
constexpr uint32_t kErrnoResultBase = 0x88000000u;
constexpr HRESULT hresultOfErrno(int error)
{
    return static_cast<HRESULT>(kErrnoResultBase | static_cast<uint32_t>(error));
}

// The message text of a result code, trimmed as the system's messages are
// (files::TrimmedSystemMessage): a code carrying an errno value reads as that errno,
// the COM codes above as Windows words them; success codes (S_OK, S_FALSE, ...) and
// every other code have none.
QString ResultCodeMessage(HRESULT code);

} // namespace sevenzip::engine

namespace sevenzip {

// A failed engine call's error: the text of its result code, or the code itself where
// there is none (S_FALSE and the other success codes, codes the system has no words for).
QString engineErrorText(engine::HRESULT result);
[[noreturn]] void raiseEngineError(engine::HRESULT result);

} // namespace sevenzip
