// The operating system's message texts for errno values.
#include "platform/files/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace files {

namespace {

QString errnoMessage(int error)
{
    // Only a number the C library knows has a text; for others strerror makes one up.
    if (error <= 0 || !strerrordesc_np(error))
        return {};
    char buffer[256];
    // The text in the user's language where the C library has one.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

} // namespace

QString TrimmedSystemMessage(const QString& text)
{
    constexpr qsizetype kMaxLength = 255;
    qsizetype length = std::min(text.size(), kMaxLength);
    if (length < text.size() && length > 0 && text[length - 1].isHighSurrogate())
        --length; // never keep half a character
    while (length > 0 && (text[length - 1] <= u' ' || text[length - 1] == u'.'))
        --length;
    return text.left(length);
}

QString SysErrorMessage(int error)
{
    return TrimmedSystemMessage(errnoMessage(error));
}

} // namespace files
