#pragma once
#include <QString>
#include <cstdint>

namespace files {

// The operating system's message text for an errno value, trimmed of trailing blanks,
// line breaks and full stops, at most 255 characters, empty where there is none.
QString SysErrorMessage(int error);

// The message text, trimmed the same way, for a result code of the engine (an
// HRESULT): 0x88000000 | errno reads as that errno, the COM codes (E_FAIL, E_ABORT,
// ...) as Windows words them; success codes (S_OK, S_FALSE, ...) and every other code
// have none. The operating system's numbers and the engine's codes never mix: a
// result code is never read as an errno value.
QString ResultCodeMessage(uint32_t code);

// The trimming above, for any text: at most 255 characters, then trailing characters
// up to the blank and full stops removed.
QString TrimmedSystemMessage(const QString& text);

} // namespace files
