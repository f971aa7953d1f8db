#pragma once
// What stored layouts know of classes: the registered component classes, event types
// and extensions, which properties are stored, and a property's value converted from
// a layout's value and back to its text. For the reader and the writer.
#include "platform/vcl/StoredLayout.h"
#include "platform/vcl/StoredLayoutText.h"
#include <QMetaProperty>
#include <QVariant>
#include <optional>
#include <vector>

namespace StoredLayout::detail {

struct ClassEntry {
    const QMetaObject* metaObject;
    Factory factory;
};

// The registered class of that name, or null.
const ClassEntry* findClass(const QString& className);
const std::vector<Extension>& extensions();

// Stored properties are those whose names begin with a capital letter.
bool isStoredName(const char* name);
// The stored property of that name (exact case first, then regardless of case), or
// an invalid one.
QMetaProperty findProperty(const QMetaObject* meta, const QString& name);

// A TPersistent sub-object, stored through its parts (Font.Name).
bool isPersistentType(QMetaType type);
// Any other QObject pointer: a component, stored by its name.
bool isComponentReference(QMetaType type);
bool isEventType(QMetaType type);

// The stored value as the property's own type, with event handlers bound on root; a
// fault names what was expected.
QVariant convert(const QMetaProperty& p, const Value& v, QObject* root);
// The value as a layout writes it (binary data indented below indent); nullopt when it
// is "empty" (text, image, unbound handler, no component) and so left out without a
// declared default.
std::optional<QString> formatValue(const QMetaProperty& p, const QVariant& v, const QString& indent);

// Sets the property; an exception from its setter reaches the caller.
void writeProperty(QObject* object, const QMetaProperty& p, QVariant value);

} // namespace StoredLayout::detail
