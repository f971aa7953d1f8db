// File names on disk are bytes; text is UTF-16. Bytes that are not UTF-8 travel as
// U+EF00 + byte, the engine's convention, so that no name is lost or changed.
#include "platform/files/WinPath.h"

namespace files {

namespace {

constexpr char32_t kEscapeBase = 0xEF00;
// Only bytes 0x80..0xFF can be invalid UTF-8, so only these code points are escapes.
constexpr char32_t kFirstEscape = kEscapeBase + 0x80;
constexpr char32_t kLastEscape = kEscapeBase + 0xFF;

bool isEscape(char32_t c) { return c >= kFirstEscape && c <= kLastEscape; }

// Length of the valid UTF-8 sequence at p (its code point in cp), or 0.
int validSequence(const unsigned char* p, const unsigned char* end, char32_t& cp)
{
    const unsigned char lead = p[0];
    int length;
    char32_t min;
    if (lead < 0x80) { cp = lead; return 1; }
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; cp = lead & 0x1F; min = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; cp = lead & 0x0F; min = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; cp = lead & 0x07; min = 0x10000; }
    else return 0;
    if (end - p < length) return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

} // namespace

QString decodeFileName(const QByteArray& name)
{
    QString text;
    text.reserve(name.size());
    const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
    const auto* end = p + name.size();
    while (p < end) {
        char32_t cp;
        int length = validSequence(p, end, cp);
        // A real character in the escape range would read back as a byte: escape its
        // bytes instead, which keeps the way back exact.
        if (length == 0 || isEscape(cp)) {
            text += QChar(char16_t(kEscapeBase + *p));
            ++p;
            continue;
        }
        if (QChar::requiresSurrogates(cp)) {
            text += QChar(QChar::highSurrogate(cp));
            text += QChar(QChar::lowSurrogate(cp));
        } else {
            text += QChar(char16_t(cp));
        }
        p += length;
    }
    return text;
}

QByteArray encodeFileName(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype start = 0; // start of the current run of ordinary text
    auto flush = [&](qsizetype upTo) {
        if (upTo > start)
            bytes += QStringView(name).mid(start, upTo - start).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (isEscape(c)) {
            flush(i);
            bytes += char(c - kEscapeBase);
            start = i + 1;
        }
    }
    flush(name.size());
    return bytes;
}

} // namespace files
