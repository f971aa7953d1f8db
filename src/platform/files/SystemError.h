#pragma once
#include <QString>
#include <cstdint>

namespace files {

// The operating system's message text for a code, trimmed of trailing blanks, line
// breaks and full stops, at most 255 characters, empty where there is none.
// A code below 0x80000000 is an errno value; above, an HRESULT: 0x88000000 | errno
// reads as that errno, the COM codes (E_FAIL, E_ABORT, ...) as Windows words them.
QString SysErrorMessage(uint32_t code);

// The trimming above, for any text: at most 255 characters, then trailing characters
// up to the blank and full stops removed.
QString TrimmedSystemMessage(const QString& text);

} // namespace files
