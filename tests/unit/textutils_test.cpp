#include "TextUtils.h"
#include "support/ArchiveTestKit.h" // QString printing

#include <gtest/gtest.h>

namespace {

struct ReplaceCase {
    const char* text;
    const char* character;
    const char* replacement;
    const char* expected;
};

TEST(ReplaceChar, ReplacesEveryOccurrenceOnce)
{
    const ReplaceCase cases[] = {
        {"12/12/2026", "/", "", "12122026"},
        {"12//2026", "/", "", "122026"},          // two adjacent: both go
        {"/12/", "/", "", "12"},                  // at both ends
        {"12.12.2026", "/", "", "12.12.2026"},    // none: unchanged
        {"2026-12-12", "/", "", "2026-12-12"},
        {"a/b", "/", "//", "a//b"},               // inserted text is not examined again
        {"a/b/c", "/", "x/y", "ax/ybx/yc"},
        {"aAaA", "a", "x", "xAxA"},               // exact, with case
        {"", "/", "x", ""},
        {"abc", "", "x", "abc"},                  // no character to look for
        {"x\xF0\x9F\x98\x80y", "\xF0\x9F\x98\x80", "-", "x-y"}, // a character of two code units
        {"Compressão", "ã", "a", "Compressao"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplaceChar(QString::fromUtf8(c.text), QString::fromUtf8(c.character),
                              QString::fromUtf8(c.replacement)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(ReplaceChar, LeavesItsArgumentAlone)
{
    const QString text = QStringLiteral("12/12/2026");
    QString shared = text; // implicitly shared copy
    const QString result = ReplaceChar(shared, QStringLiteral("/"), QString());
    EXPECT_EQ(shared, text);
    EXPECT_EQ(result, QStringLiteral("12122026"));
}

} // namespace
