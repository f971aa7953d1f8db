// Splitting a mask list into its masks.
#include "platform/sevenzip/MaskList.h"

namespace sevenzip {

namespace {

constexpr QChar kDelimiter = u';';
constexpr QChar kQuote = u'"';

bool isBlank(QChar c)
{
    // Codes 1 to 32 count as blanks. NUL does not, since the text is already cut at the first one.
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

} // namespace

QStringList splitMasks(const QString& masks)
{
    QStringList result;
    const qsizetype nul = masks.indexOf(QChar(u'\0'));
    const qsizetype end = nul < 0 ? masks.size() : nul; // the text ends at a NUL
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < end && isBlank(masks[i]))
            ++i;
    };
    skipBlanks();
    while (i < end) {
        QString mask;
        // Inside quotes, a doubled quote adds one quote and a single quote closes the mask. An
        // unclosed quote runs to the end. Example: "a""b" gives a"b.
        if (masks[i] == kQuote) {
            ++i;
            while (i < end) {
                if (masks[i] == kQuote) {
                    if (i + 1 < end && masks[i + 1] == kQuote) {
                        mask += kQuote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                mask += masks[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < end && !isBlank(masks[i]) && masks[i] != kDelimiter)
                ++i;
            mask = masks.mid(start, i - start);
        }
        // Empty masks, as from "" or ";;", are dropped. Only one ";" is taken after each mask, so
        // "*.dbf ; *.xml" and "*.dbf *.xml" both give two masks.
        if (!mask.isEmpty())
            result.append(mask);
        skipBlanks();
        if (i < end && masks[i] == kDelimiter) {
            ++i;
            skipBlanks();
        }
    }
    return result;
}

} // namespace sevenzip
