// What stored layouts know of classes and their properties.
#include "platform/vcl/StoredLayoutProperties.h"
#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QMetaEnum>
#include <map>

namespace StoredLayout {

namespace detail {

namespace {

// ---------------------------------------------------------------- registries

std::map<QString, ClassEntry>& classes()
{
    // A function-local static is built on first use, so registrations made from inline variables
    // in headers (VCL_REGISTER_CLASS) find it ready whatever the order of static initialization.
    // Keyed by class name without namespace decoration, as QMetaObject::className gives it.
    static std::map<QString, ClassEntry> registry;
    return registry;
}

// Keyed by QMetaType id; isEventType and convert look binders up by the id of a property's type.
QHash<int, EventBinder>& eventTypes()
{
    static QHash<int, EventBinder> registry;
    return registry;
}

// Kept in registration order; a second registration of the same extension adds a second entry.
std::vector<Extension>& registeredExtensions()
{
    static std::vector<Extension> registry;
    return registry;
}

// ---------------------------------------------------------------- values of a type

// The handler name an event value holds: every event type is a TMethod.
const TMethod& asMethod(const QVariant& value) { return *static_cast<const TMethod*>(value.constData()); }

// Only TColor of Vcl::Graphics takes a bare number such as 16711680; every other enumeration must
// be named by key.
bool enumAcceptsIntegers(const QMetaEnum& e)
{
    return QByteArray(e.scope()) == "Vcl::Graphics" && QByteArray(e.enumName()) == "TColor";
}

// Linear, case-insensitive search that returns the first matching key's value, so "alnone" and
// "ALNONE" both give the value of alNone; nullopt when nothing matches.
std::optional<int> enumKey(const QMetaEnum& e, const QString& key)
{
    for (int i = 0; i < e.keyCount(); ++i)
        if (key.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0)
            return e.value(i);
    return std::nullopt;
}

// Builds a variant of the property's own type and stores the value in its first sizeOf bytes;
// sizes other than 1, 2 and 4 are written as 8 bytes.
QVariant integerOfType(QMetaType type, qlonglong value)
{
    QVariant v(type);
    switch (type.sizeOf()) {
    case 1: *static_cast<qint8*>(v.data()) = qint8(value); break;
    case 2: *static_cast<qint16*>(v.data()) = qint16(value); break;
    case 4: *static_cast<qint32*>(v.data()) = qint32(value); break;
    default: *static_cast<qint64*>(v.data()) = value; break;
    }
    return v;
}

// Reads the raw storage back by size as a signed integer, the inverse of integerOfType.
qlonglong integerOf(const QVariant& v)
{
    switch (v.metaType().sizeOf()) {
    case 1: return *static_cast<const qint8*>(v.constData());
    case 2: return *static_cast<const qint16*>(v.constData());
    case 4: return *static_cast<const qint32*>(v.constData());
    default: return *static_cast<const qint64*>(v.constData());
    }
}

QString typeName(const QMetaProperty& p) { return QString::fromLatin1(p.typeName()); }

// Lists each key whose value is nonzero and whose bits are all set. With keys a = 1, b = 2, c = 4,
// bits 5 gives "[a, c]"; bits 0 gives "[]".
QString setText(const QMetaEnum& e, qlonglong bits)
{
    QStringList keys;
    for (int i = 0; i < e.keyCount(); ++i)
        if (e.value(i) != 0 && (bits & e.value(i)) == e.value(i))
            keys << QLatin1String(e.key(i));
    return u'[' + keys.join(QStringLiteral(", ")) + u']';
}

} // namespace

// The pointer refers into the std::map, whose nodes stay put when other classes are registered
// later.
const ClassEntry* findClass(const QString& className)
{
    const auto entry = classes().find(className);
    return entry == classes().end() ? nullptr : &entry->second;
}

const std::vector<Extension>& extensions() { return registeredExtensions(); }

// ---------------------------------------------------------------- properties

bool isStoredName(const char* name) { return name && *name >= 'A' && *name <= 'Z'; }

// The exact name is tried first. Failing that, a case-insensitive search runs from the last
// property back, so "font.name"-style spellings find the last-declared match. Names not starting
// with a capital never match, and an invalid QMetaProperty is returned when nothing matches.
QMetaProperty findProperty(const QMetaObject* meta, const QString& name)
{
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index >= 0 && isStoredName(meta->property(index).name()))
        return meta->property(index);
    for (int i = meta->propertyCount() - 1; i >= 0; --i)
        if (isStoredName(meta->property(i).name()) && name.compare(QLatin1String(meta->property(i).name()), Qt::CaseInsensitive) == 0)
            return meta->property(i);
    return {};
}

// A sub-object: a pointer to a QObject class derived from TPersistent, set only through dotted
// part names.
bool isPersistentType(QMetaType type)
{
    return (type.flags() & QMetaType::PointerToQObject) && type.metaObject()
           && type.metaObject()->inherits(&TPersistent::staticMetaObject);
}

// Any other QObject pointer is a reference to a component and is written by its objectName.
bool isComponentReference(QMetaType type)
{
    return (type.flags() & QMetaType::PointerToQObject) && !isPersistentType(type);
}

bool isEventType(QMetaType type) { return eventTypes().contains(type.id()); }

// Checks are tried in a fixed order: enumerations and sets first, then registered event types,
// then built-in types by id, and last the rejections of sub-objects and unknown types. Each wrong
// kind ends in fail with the value's line, so the lambda never yields a value.
QVariant convert(const QMetaProperty& p, const Value& v, QObject* root)
{
    const QMetaType type = p.metaType();
    const auto expected = [&](const QString& what) -> QVariant {
        fail(v.line, QStringLiteral("%1 is not a valid value for %2: %3 expected").arg(v.describe(), QLatin1String(p.name()), what));
    };
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        if (e.isFlag()) {
            // A set is required even for one flag: BorderIcons = [] gives 0, and [akLeft, akTop]
            // ORs both key values together.
            if (v.kind != Value::Set)
                return expected(QStringLiteral("a set [...] of %1").arg(QLatin1String(e.name())));
            qlonglong bits = 0;
            for (const QString& item : v.items) {
                const auto key = enumKey(e, item);
                if (!key)
                    fail(v.line, QStringLiteral("%1 is not an element of %2").arg(item, QLatin1String(e.name())));
                bits |= *key;
            }
            return integerOfType(type, bits);
        }
        if (v.kind == Value::Integer && enumAcceptsIntegers(e))
            return integerOfType(type, v.integer);
        if (v.kind != Value::Ident)
            return expected(QStringLiteral("a value of %1").arg(QLatin1String(e.name())));
        const auto key = enumKey(e, v.text);
        if (!key)
            fail(v.line, QStringLiteral("%1 is not a value of %2").arg(v.text, QLatin1String(e.name())));
        return integerOfType(type, *key);
    }
    // Handlers are bound against root, so a name must be resolvable on the form, not on the
    // component being read; a binding exception is reported with the value's line.
    if (isEventType(type)) {
        if (v.kind != Value::Ident)
            return expected(QStringLiteral("a handler name"));
        try {
            return eventTypes().value(type.id())(root, v.text.toUtf8());
        } catch (const Exception& e) {
            fail(v.line, e.Message);
        }
    }
    switch (type.id()) {
    case QMetaType::Bool:
        // True and False are accepted in any letter case, and only as bare identifiers, never as
        // quoted text or numbers.
        if (v.kind == Value::Ident && v.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (v.kind == Value::Ident && v.text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        return expected(QStringLiteral("True or False"));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // The range comes from the target's byte size. For Short, 16 bits, -32768 through 32767
        // pass and 40000 fails. For UChar, 0 through 255 pass. At 64 bits every value fits except
        // a negative one for ULongLong.
        if (v.kind != Value::Integer)
            return expected(QStringLiteral("an integer"));
        QVariant result = QVariant(v.integer);
        const bool isUnsigned = type.id() == QMetaType::UInt || type.id() == QMetaType::UShort
                                || type.id() == QMetaType::UChar || type.id() == QMetaType::ULongLong;
        const int bits = type.sizeOf() * 8;
        const bool fits = bits >= 64 ? (!isUnsigned || v.integer >= 0)
                          : isUnsigned ? (v.integer >= 0 && v.integer < (qlonglong(1) << bits))
                                       : (v.integer >= -(qlonglong(1) << (bits - 1)) && v.integer < (qlonglong(1) << (bits - 1)));
        if (!fits)
            fail(v.line, QStringLiteral("%1 is out of range for %2").arg(v.integer).arg(QLatin1String(p.name())));
        result.convert(type);
        return result;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // An integer is promoted to double, so Left = 3 on a double property gives 3.0 before
        // conversion to the exact type.
        if (v.kind != Value::Integer && v.kind != Value::Float)
            return expected(QStringLiteral("a number"));
        QVariant result(v.kind == Value::Integer ? double(v.integer) : v.real);
        result.convert(type);
        return result;
    }
    case QMetaType::QString:
        if (v.kind != Value::String)
            return expected(QStringLiteral("a quoted text"));
        return v.text;
    case QMetaType::QByteArray:
        if (v.kind != Value::Binary)
            return expected(QStringLiteral("binary data {...}"));
        return v.bytes;
    case QMetaType::QImage: {
        if (v.kind != Value::Binary)
            return expected(QStringLiteral("a bitmap as binary data {...}"));
        // Empty braces {} read as a null image. Any other bytes must decode through
        // QImage::fromData, which detects the format from the content.
        if (v.bytes.isEmpty())
            return QImage();
        QImage image = QImage::fromData(v.bytes);
        if (image.isNull())
            fail(v.line, QStringLiteral("the binary data of %1 is not a bitmap").arg(QLatin1String(p.name())));
        return image;
    }
    default:
        break;
    }
    if (isPersistentType(type))
        fail(v.line, QStringLiteral("%1 is set through its parts, as %1.Name = ...").arg(QLatin1String(p.name())));
    fail(v.line, QStringLiteral("%1 has a type that layouts cannot hold (%2)").arg(QLatin1String(p.name()), typeName(p)));
}

// Writes through the class's own meta-call so that an exception from a setter
// reaches us without passing through Qt.
void writeProperty(QObject* object, const QMetaProperty& p, QVariant value)
{
    // The value is first brought to the property's exact type, since the meta-call receives a raw
    // pointer to its storage.
    if (value.metaType() != p.metaType() && !value.convert(p.metaType()))
        throw Exception(QStringLiteral("cannot convert the value of %1").arg(QLatin1String(p.name())));
    int status = -1;
    int flags = 0;
    // The argument array has the shape Qt's meta-call expects for a property write: data pointer,
    // the variant, status, and flags.
    void* argv[] = {value.data(), &value, &status, &flags};
    object->qt_metacall(QMetaObject::WriteProperty, p.propertyIndex(), argv);
}

// nullopt tells the caller to leave the property out. This happens for an empty string, empty
// bytes, a null image, an unbound event, and a null or unnamed component reference. Everything
// else yields text or throws.
std::optional<QString> formatValue(const QMetaProperty& p, const QVariant& v, const QString& indent)
{
    const QMetaType type = p.metaType();
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        const qlonglong n = integerOf(v);
        if (e.isFlag())
            return setText(e, n);
        // valueToKey has no key for an unnamed TColor value, so it is written as a number, which
        // convert accepts back only for TColor.
        if (const char* key = e.valueToKey(int(n)))
            return QString::fromLatin1(key);
        return QString::number(n);
    }
    if (isEventType(type)) {
        const TMethod& m = asMethod(v);
        if (m.Name.isEmpty())
            return std::nullopt;
        return QString::fromUtf8(m.Name);
    }
    if (isComponentReference(type)) {
        QObject* o = *static_cast<QObject* const*>(v.constData());
        if (!o || o->objectName().isEmpty())
            return std::nullopt;
        return o->objectName();
    }
    switch (type.id()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    // 17 significant digits let a double read back to the identical value.
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QString: {
        const QString text = v.toString();
        if (text.isEmpty())
            return std::nullopt;
        return quoted(text);
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        if (bytes.isEmpty())
            return std::nullopt;
        return binaryText(bytes, indent);
    }
    case QMetaType::QImage: {
        const QImage image = v.value<QImage>();
        if (image.isNull())
            return std::nullopt;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Images are always written as BMP, whatever format they were read from.
        if (!image.save(&buffer, "BMP"))
            throw Exception(QStringLiteral("%1 cannot be written as a bitmap").arg(QLatin1String(p.name())));
        return binaryText(bytes, indent);
    }
    default:
        break;
    }
    // What is left is any built-in integer type, written in decimal. Enumerations and user types
    // reach the throw below.
    if (QMetaType::canConvert(type, QMetaType::fromType<qlonglong>()) && (type.flags() & QMetaType::IsEnumeration) == 0
        && type.id() < QMetaType::User)
        return QString::number(v.toLongLong());
    throw Exception(QStringLiteral("%1 has a type that layouts cannot hold (%2)").arg(QLatin1String(p.name()), typeName(p)));
}

} // namespace detail

using namespace detail;

// A later registration under the same class name replaces the earlier one. Returning true lets the
// macros use the call to initialize an inline const bool.
bool registerClass(const QMetaObject* metaObject, Factory factory)
{
    classes()[QString::fromLatin1(metaObject->className())] = {metaObject, factory};
    return true;
}

// Registering the same event type again replaces its binder.
bool registerEventType(QMetaType type, EventBinder binder)
{
    eventTypes().insert(type.id(), binder);
    return true;
}

bool registerExtension(const Extension& extension)
{
    // Appended, so extensions keep the order in which their modules registered them.
    registeredExtensions().push_back(extension);
    return true;
}

} // namespace StoredLayout
