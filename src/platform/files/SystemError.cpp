#include "platform/files/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace files {

namespace {

constexpr uint32_t kErrnoHresult = 0x88000000; // what the engine makes of an errno

// The system texts of the COM codes the engine returns, worded as Windows words them.
QString comMessage(uint32_t code)
{
    switch (code) {
    case 0x80004001: return QStringLiteral("Not implemented\r\n");
    case 0x80004002: return QStringLiteral("No such interface supported\r\n");
    case 0x80004004: return QStringLiteral("Operation aborted\r\n");
    case 0x80004005: return QStringLiteral("Unspecified error\r\n");
    case 0x8007000E:
        return QStringLiteral("Not enough memory resources are available to complete this operation.\r\n");
    case 0x80070057: return QStringLiteral("The parameter is incorrect.\r\n");
    case 0x8000FFFF: return QStringLiteral("Catastrophic failure\r\n");
    // CreateObject's answer for a class the library does not have.
    case 0x80040111: return QStringLiteral("ClassFactory cannot supply requested class\r\n");
    default: return {};
    }
}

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

QString ResultCodeMessage(uint32_t code)
{
    if ((code & 0xFFFF0000) == kErrnoHresult)
        return SysErrorMessage(int(code & 0xFFFF));
    return TrimmedSystemMessage(comMessage(code));
}

} // namespace files
