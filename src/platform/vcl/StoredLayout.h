#pragma once
// Stored form layouts: reading a form's components and settings from text, and
// writing them back.
//
//   object frmAguarde: TfrmAguarde          root: the form itself (its class or a base)
//     Caption = 'Vers'#227'o'                 'text', '' for a quote, #nnn a character code;
//     Font.Height = -11                       pieces run together: 'a'#13#10'b', or 'a' + 'b'
//     BorderIcons = []                        sets [a, b]; enumerations, True/False by name
//     OnClose = FormClose                     handler of the root, bound by name
//     object btnCancelar: TeBitBtn2          component: class from the registry below,
//       Glyph = {424D...}                      child of the enclosing component
//     end                                    binary (a BMP file) in braces, over many lines
//   end
//
// Reading creates each component by its class name, applies its lines in the order
// they stand, sets the root's Q_PROPERTY of the component's name, if there is one,
// to the component (`Q_PROPERTY(TcxLabel* lblAguarde MEMBER lblAguarde)`), calls each
// component's Q_INVOKABLE Loaded() if it has one, and finally the extensions' finishing
// steps (the controls' tab orders).
// Any fault throws ELayoutError naming the line; what was created stays owned by root.
//
// Stored properties are the Q_PROPERTYs whose names begin with a capital letter
// (Qt's own, objectName, geometry ..., never are); the name of a component is its
// objectName. A property of a TPersistent* type is a sub-object: `Font.Name = ...`.
// A property of a registered event type (TNotifyEvent, and those VCL_REGISTER_EVENT
// names) takes a handler name.
//
// Writing walks the Q_PROPERTYs in declaration order, inherited first (a property
// declared again in a subclass keeps its inherited place), and writes those whose
// storage test holds and whose value is not the default. The storage test: STORED
// false never; Q_CLASSINFO("Stored.<Name>", "<method>") names a Q_INVOKABLE bool
// method of the class that decides (Qt 6 takes no function in STORED); then the
// storage tests of the registered extensions (below). The default: the text in
// Q_CLASSINFO("Default.<Name>", "<text>") of the class or a base, one layout value
// (a declaration that is none makes writing fail); else the common default below;
// else none: strings are left out when empty, images when null,
// events when unbound, and everything else is always written. Read-only properties
// are never written, except sub-objects. Children that are
// registered components with a name are written nested, in child order.
//
// Common defaults (for any class that publishes the property): Align = alNone,
// Anchors = [akLeft, akTop], Enabled = True, Visible = True, ParentFont = True,
// ParentShowHint = True, ParentDoubleBuffered = True, ParentColor = True,
// TabOrder = -1, TabStop = False.
//
// Here the public face; the work is done in StoredLayoutText (tokens and values),
// StoredLayoutProperties (registries, conversions), StoredLayoutReader and
// StoredLayoutWriter.
#include "platform/vcl/Classes.h"
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>
#include <type_traits>

class ELayoutError : public Exception {
public:
    ELayoutError(int line, const QString& source, const QString& what);
    int Line;       // 1-based line of the layout text
    QString Source; // resource path or a name for the text
    QString What;   // the fault without place
};

namespace StoredLayout {

// Creates a component of a registered class under parent (a widget's parent must be
// a widget).
using Factory = QObject* (*)(QObject* parent);

bool registerClass(const QMetaObject* metaObject, Factory factory);

template <class T> QObject* create(QObject* parent)
{
    if constexpr (std::is_base_of_v<QWidget, T>)
        return new T(qobject_cast<QWidget*>(parent));
    else
        return new T(parent);
}

template <class T> bool registerClass()
{
    return registerClass(&T::staticMetaObject, &create<T>);
}

// Event types: E derived from TEvent<E> (Classes.h), registered by the module that
// declares them with VCL_REGISTER_EVENT below.
using EventBinder = QVariant (*)(QObject* target, const QByteArray& name);
bool registerEventType(QMetaType type, EventBinder binder);
template <class E> bool registerEventType()
{
    return registerEventType(QMetaType::fromType<E>(),
                             [](QObject* target, const QByteArray& name) { return QVariant::fromValue(E::Bind(target, name)); });
}

// What a family of classes adds to reading and writing, registered by the module that
// defines it (Controls.cpp for every control: which settings it takes from its parent,
// its tab order).
struct Extension {
    // Whether property of object is stored, asked when neither STORED nor a
    // Q_CLASSINFO("Stored.<Name>") decides; nullopt when the family has no say.
    std::optional<bool> (*storageTest)(QObject* object, const QMetaProperty& property) = nullptr;
    // Runs once a layout has been read into root, after every component's Loaded().
    void (*finishRead)(QObject* root) = nullptr;
};
bool registerExtension(const Extension& extension);

// Reads text into root; source names the text in error messages.
void loadLayout(QObject* root, const QString& text, const QString& source = QStringLiteral("layout"));
// Reads a layout resource (":/forms/Unit1.form") or file.
void loadLayoutResource(QObject* root, const QString& path);

QString writeLayout(QObject* root);

} // namespace StoredLayout

// Put after a component class, in its header: registers it by class name wherever
// the header is used.
#define VCL_REGISTER_CLASS(Class) \
    inline const bool vclRegistered_##Class = StoredLayout::registerClass<Class>();

// Put after an event type, in its header: properties of that type take a handler name.
#define VCL_REGISTER_EVENT(Event) \
    inline const bool vclRegisteredEvent_##Event = StoredLayout::registerEventType<Event>();

VCL_REGISTER_EVENT(TNotifyEvent)
