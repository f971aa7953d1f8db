// The engine's result codes and their texts.
#include "platform/sevenzip/engine/ResultCodes.h"
#include "platform/files/SystemError.h"
#include "platform/sysutils/SysUtils.h"

namespace sevenzip {

namespace engine {

namespace {

// The system texts of the COM codes the engine returns, worded as Windows words them.
struct CodeText {
    HRESULT code;
    const char* text;
};
// Looked up by exact code in ResultCodeMessage; each text keeps the system's trailing line break
// and is trimmed the same way the system's own messages are.
constexpr CodeText kCodeTexts[] = {
    {E_NOTIMPL, "Not implemented\r\n"},
    {E_NOINTERFACE, "No such interface supported\r\n"},
    {E_ABORT, "Operation aborted\r\n"},
    {E_FAIL, "Unspecified error\r\n"},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation.\r\n"},
    {E_INVALIDARG, "The parameter is incorrect.\r\n"},
    {E_UNEXPECTED, "Catastrophic failure\r\n"},
    {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class\r\n"},
};

} // namespace

QString ResultCodeMessage(HRESULT code)
{
    const auto bits = static_cast<uint32_t>(code);
    // A code whose high 16 bits equal kErrnoResultBase carries an errno value in its low 16 bits:
    // hresultOfErrno(2) gives 0x88000002, which reads back here as errno 2.
    if ((bits & 0xFFFF0000u) == kErrnoResultBase)
        return files::SysErrorMessage(int(bits & 0xFFFFu));
    for (const CodeText& known : kCodeTexts) {
        if (known.code == code)
            return files::TrimmedSystemMessage(QString::fromLatin1(known.text));
    }
    return {};
}

} // namespace engine

QString engineErrorText(engine::HRESULT result)
{
    const QString text = engine::ResultCodeMessage(result);
    if (!text.isEmpty())
        return text;
    // A code with no text is shown as eight uppercase hex digits: S_FALSE reads as code
    // 0x00000001, and -1 as 0xFFFFFFFF.
    return QStringLiteral("The 7-Zip engine failed with code 0x%1")
        .arg(QString::number(static_cast<uint32_t>(result), 16).toUpper().rightJustified(8, QLatin1Char('0')));
}

void raiseEngineError(engine::HRESULT result)
{
    throw Exception(engineErrorText(result));
}

} // namespace sevenzip
