#pragma once
// The operating system's message text for an errno value, as the error reports show it.
#include <QString>

namespace files {

// The operating system's message text for an errno value, trimmed of trailing blanks,
// line breaks and full stops, at most 255 characters, empty where there is none.
QString SysErrorMessage(int error);

// The trimming above, for any text: at most 255 characters, then trailing characters
// up to the blank and full stops removed.
QString TrimmedSystemMessage(const QString& text);

} // namespace files
