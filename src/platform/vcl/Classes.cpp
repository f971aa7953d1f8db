// Component basics shared by forms and controls.
#include "platform/vcl/Classes.h"
#include <QMetaMethod>
#include <exception>

TMethod TMethod::Bind(QObject* target, const QByteArray& name, const char* parameters)
{
    TMethod method;
    method.Name = name;
    if (!target)
        throw Exception(QStringLiteral("No object to bind the handler %1 to").arg(QString::fromUtf8(name)));
    const QMetaObject* meta = target->metaObject();
    const QByteArray signature = QMetaObject::normalizedSignature(name + '(' + parameters + ')');
    const int index = meta->indexOfMethod(signature.constData());
    if (index < 0)
        throw Exception(QStringLiteral("%1 has no handler %2(%3)")
                            .arg(QString::fromLatin1(meta->className()), QString::fromUtf8(name),
                                 QString::fromLatin1(parameters)));
    method.Data = target;
    method.Index = index;
    return method;
}

void TMethod::Invoke(void** arguments) const
{
    // Straight into the moc-generated dispatcher of our own code: no Qt frame lies
    // between the handler and the caller, so exceptions unwind cleanly.
    if (Assigned())
        Data->qt_metacall(QMetaObject::InvokeMetaMethod, Index, arguments);
}

namespace Vcl {

namespace {
TExceptionHandler& handlerSlot()
{
    static TExceptionHandler handler;
    return handler;
}
} // namespace

void SetExceptionHandler(TExceptionHandler handler) { handlerSlot() = std::move(handler); }

void RunHandled(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        if (!handlerSlot())
            throw;
        handlerSlot()(error);
    } catch (const std::exception& error) {
        if (!handlerSlot())
            throw;
        handlerSlot()(Exception(QString::fromLocal8Bit(error.what())));
    }
}

} // namespace Vcl
