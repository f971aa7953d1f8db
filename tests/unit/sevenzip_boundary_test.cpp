// Nothing unwinds through the engine: what our answers throw becomes a result code, and
// the engine's result codes read as such, never as errno values.
#include "platform/sevenzip/engine/ComObject.h"
#include "platform/sevenzip/engine/EngineLibrary.h"
#include "platform/sysutils/SysUtils.h"
#include "support/ArchiveTestKit.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>

using namespace sevenzip;
using namespace sevenzip::engine;

namespace {

TEST(EngineBoundary, AnExceptionInAnAnswerBecomesAResultCode)
{
    const struct {
        const char* name;
        std::function<HRESULT()> body;
        HRESULT code;
        std::optional<QByteArray> kept; // the message kept for the save's error
    } cases[] = {
        {"an answer", [] { return S_FALSE; }, S_FALSE, std::nullopt},
        {"no memory", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY, std::nullopt},
        {"our error",
         []() -> HRESULT { throw Exception(QStringLiteral("Cannot open file \"C:\\ação.dbf\". Permission denied")); },
         E_FAIL, QByteArray("Cannot open file \"C:\\ação.dbf\". Permission denied")},
        {"a failed lock",
         []() -> HRESULT { throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur)); },
         E_FAIL, QByteArray(std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur)).what())},
        {"anything else", []() -> HRESULT { throw 42; }, E_FAIL, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QByteArray> kept;
        EXPECT_EQ(answerWithoutThrowing(c.body, [&](const char* text) { kept = QByteArray(text); }), c.code);
        EXPECT_EQ(kept, c.kept);
    }
    // A message that cannot be kept still leaves the code, and nothing escapes.
    EXPECT_EQ(answerWithoutThrowing([]() -> HRESULT { throw Exception(QStringLiteral("x")); },
                                    [](const char*) { throw std::bad_alloc(); }),
              E_FAIL);
    static_assert(noexcept(answerWithoutThrowing([] { return S_OK; }, [](const char*) {})));
}

QString engineError(HRESULT result)
{
    try {
        raiseEngineError(result);
    } catch (const Exception& error) {
        return error.Message;
    }
    return QStringLiteral("(no error)");
}

// The engine's codes are read apart from the operating system's numbers: a positive
// result code (S_FALSE) is no errno value. Each code's text, and the error the save
// raises with it: the text, or the code itself where there is none.
TEST(EngineBoundary, TextsOfResultCodesAndTheErrorsRaisedWithThem)
{
    const QString noEntry = QString::fromLocal8Bit(strerror(ENOENT));
    ASSERT_FALSE(noEntry.isEmpty());
    ASSERT_EQ(uint32_t(hresultOfErrno(ENOSPC)), 0x8800001Cu);
    const struct {
        uint32_t code;
        QString text;
    } cases[] = {
        {0x88000002, noEntry},
        {0x8800001C, QString::fromLocal8Bit(strerror(ENOSPC))},
        {0x80004005, QStringLiteral("Unspecified error")},
        {0x80004004, QStringLiteral("Operation aborted")},
        {0x80004001, QStringLiteral("Not implemented")},
        {0x80004002, QStringLiteral("No such interface supported")},
        {0x8007000E, QStringLiteral("Not enough memory resources are available to complete this operation")},
        {0x80070057, QStringLiteral("The parameter is incorrect")},
        {0x80040111, QStringLiteral("ClassFactory cannot supply requested class")},
        {0x8000FFFF, QStringLiteral("Catastrophic failure")},
        {0x88009999, QString()},
        {0x80004003, QString()}, // a COM code the engine does not return
        {0x80070005, QString()},
        {0xFFFFFFFF, QString()},
        {0, QString()},          // S_OK
        {1, QString()},          // S_FALSE, not EPERM's "Operation not permitted"
        {2, QString()},          // nor ENOENT's text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        EXPECT_EQ(ResultCodeMessage(static_cast<HRESULT>(c.code)), c.text);
        if (c.code == 0)
            continue; // no error to raise
        const QString code = QStringLiteral("%1").arg(c.code, 8, 16, QLatin1Char('0')).toUpper();
        const QString raised = c.text.isEmpty() ? QStringLiteral("The 7-Zip engine failed with code 0x") + code : c.text;
        EXPECT_EQ(engineError(static_cast<HRESULT>(c.code)), raised);
    }
}

} // namespace
