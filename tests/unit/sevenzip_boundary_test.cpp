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

TEST(EngineBoundary, AResultCodeIsNeverReadAsAnErrnoValue)
{
    const struct {
        HRESULT code;
        QString message;
    } cases[] = {
        {S_FALSE, QStringLiteral("The 7-Zip engine failed with code 0x00000001")}, // not "Operation not permitted"
        {2, QStringLiteral("The 7-Zip engine failed with code 0x00000002")},
        {E_FAIL, QStringLiteral("Unspecified error")},
        {E_OUTOFMEMORY, QStringLiteral("Not enough memory resources are available to complete this operation")},
        {hresultOfErrno(ENOSPC), QString::fromLocal8Bit(std::strerror(ENOSPC))},
        {static_cast<HRESULT>(0x80070005u), QStringLiteral("The 7-Zip engine failed with code 0x80070005")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(engineError(c.code), c.message);
    }
}

} // namespace
