#pragma once
// Component basics shared by forms and controls: persistent sub-objects, event
// bindings by handler name, and where exceptions from event handlers go.
#include "platform/sysutils/SysUtils.h"
#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <functional>

// A sub-object whose published properties are stored with a dotted prefix
// (`Font.Name = 'Tahoma'`), never as a component of its own.
class TPersistent : public QObject {
    Q_OBJECT
public:
    explicit TPersistent(QObject* owner = nullptr) : QObject(owner) {}
    std::function<void()> OnChange; // runs after every change of a published property

protected:
    void Changed()
    {
        if (OnChange)
            OnChange();
    }
};

// A handler bound by name: a slot or Q_INVOKABLE of Data, called through its
// meta-method index so that exceptions reach our own code unharmed.
struct TMethod {
    QPointer<QObject> Data;
    QByteArray Name; // the handler's name as a layout stores it
    int Index = -1;  // absolute meta-method index on Data

    bool Assigned() const { return Data && Index >= 0; }
    explicit operator bool() const { return Assigned(); }
    bool operator==(const TMethod& other) const { return Data == other.Data && Name == other.Name; }

protected:
    // Binds Name on target to the handler with these parameter types ("QObject*");
    // throws Exception when target has no such handler.
    static TMethod Bind(QObject* target, const QByteArray& name, const char* parameters);
    void Invoke(void** arguments) const;
};

// An event type E derives from TEvent<E> and names its handler's parameter types
// in E::Parameters.
template <class E> struct TEvent : TMethod {
    static E Bind(QObject* target, const QByteArray& name)
    {
        E event;
        static_cast<TMethod&>(event) = TMethod::Bind(target, name, E::Parameters);
        return event;
    }
};

// procedure(Sender)
struct TNotifyEvent : TEvent<TNotifyEvent> {
    static constexpr const char* Parameters = "QObject*";
    void operator()(QObject* Sender) const
    {
        void* args[] = {nullptr, &Sender};
        Invoke(args);
    }
};
Q_DECLARE_METATYPE(TNotifyEvent)

namespace Vcl {
// Where an exception that leaves an event handler goes: the application object
// sets it to its standard error report. Unset, the exception is rethrown.
using TExceptionHandler = std::function<void(const Exception&)>;
void SetExceptionHandler(TExceptionHandler handler);

// Runs action; an exception that escapes it is handed to the exception handler
// (a std::exception that is no Exception travels as Exception(what())). Without a
// handler, or for an exception of no std type, it is rethrown.
void RunHandled(const std::function<void()>& action);
} // namespace Vcl
