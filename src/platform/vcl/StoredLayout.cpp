/*
 * Reads and writes the text layouts of forms, which have the shape "object Name: Class … end",
 * onto QObject trees through Qt's meta-object system. Classes, event types and extensions are
 * entered in static registries, which both directions consult. The Reader walks tokens recursively
 * and binds the top object to the given root. It creates children through registered factories and
 * converts each property's value to the property's own type. References to components wait until
 * every component exists, and then Loaded() and each extension's finishRead run. The Writer walks
 * the root and its registered children and writes only stored properties whose text differs from a
 * declared default. Errors are raised as a Fault that carries a line, which loadLayout rethrows as
 * ELayoutError with the source name.
 */
#include "platform/vcl/StoredLayout.h"
#include "platform/vcl/StoredLayoutText.h"
#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QSet>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <vector>

// The message reads "<source>, line <n>: <what>". The three parts are also kept separately for
// callers.
ELayoutError::ELayoutError(int line, const QString& source, const QString& what)
    : Exception(QStringLiteral("%1, line %2: %3").arg(source).arg(line).arg(what)), Line(line), Source(source),
      What(what)
{
}

namespace StoredLayout {

using namespace detail;

namespace {

// create() uses the meta object to check a class before its factory runs.
struct ClassEntry {
    const QMetaObject* metaObject;
    Factory factory;
};

// These registries are function-local statics, so registrations made during static initialisation
// in other files find them already constructed.
std::map<QString, ClassEntry>& classes()
{
    // Entries are keyed by the exact class name. Registering the same name again replaces the
    // entry.
    static std::map<QString, ClassEntry> registry;
    return registry;
}

QHash<int, EventBinder>& eventTypes()
{
    static QHash<int, EventBinder> registry;
    return registry;
}

std::vector<Extension>& extensions()
{
    static std::vector<Extension> registry;
    return registry;
}

// Only properties whose names begin with an ASCII capital take part in layouts. Lower-case
// properties are ignored by both the reader and the writer.
bool isStoredName(const char* name) { return name && *name >= 'A' && *name <= 'Z'; }

// The property of that stored name (exact case first, then regardless of case).
QMetaProperty findProperty(const QMetaObject* meta, const QString& name)
{
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index >= 0 && isStoredName(meta->property(index).name()))
        return meta->property(index);
    // The scan runs from the highest index down, so a redeclaration in a subclass wins over the
    // base declaration. For example, "font" finds Font.
    for (int i = meta->propertyCount() - 1; i >= 0; --i)
        if (isStoredName(meta->property(i).name()) && name.compare(QLatin1String(meta->property(i).name()), Qt::CaseInsensitive) == 0)
            return meta->property(i);
    return {};
}

// Sub-objects such as Font are pointers to TPersistent. They are never assigned whole; their parts
// are set instead.
bool isPersistentType(QMetaType type)
{
    return (type.flags() & QMetaType::PointerToQObject) && type.metaObject()
           && type.metaObject()->inherits(&TPersistent::staticMetaObject);
}

// Any other QObject pointer is a reference, written as a component name and resolved after
// reading.
bool isComponentReference(QMetaType type)
{
    return (type.flags() & QMetaType::PointerToQObject) && !isPersistentType(type);
}

bool isEventType(QMetaType type) { return eventTypes().contains(type.id()); }

// The handler name an event value holds: every event type is a TMethod.
const TMethod& asMethod(const QVariant& value) { return *static_cast<const TMethod*>(value.constData()); }

// Only TColor takes plain numbers, because colours other than the named ones are stored as
// integers.
bool enumAcceptsIntegers(const QMetaEnum& e)
{
    return QByteArray(e.scope()) == "Vcl::Graphics" && QByteArray(e.enumName()) == "TColor";
}

std::optional<int> enumKey(const QMetaEnum& e, const QString& key)
{
    for (int i = 0; i < e.keyCount(); ++i)
        if (key.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0)
            return e.value(i);
    return std::nullopt;
}

// The value is written into storage of the enum type's own size and truncated to fit. Sizes other
// than 1, 2 or 4 take 8 bytes.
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

// Reads the value back sign-extended; it is the inverse of integerOfType.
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

// The stored value as the property's own type; a fault names what was expected.
QVariant convert(const QMetaProperty& p, const Value& v, QObject* root)
{
    const QMetaType type = p.metaType();
    const auto expected = [&](const QString& what) -> QVariant {
        fail(v.line, QStringLiteral("%1 is not a valid value for %2: %3 expected").arg(v.describe(), QLatin1String(p.name()), what));
    };
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        // Flags need set syntax, and each item is looked up regardless of case. For example,
        // [fsBold, fsItalic] gives 1|2 = 3, and [] gives 0.
        if (e.isFlag()) {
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
        // For example, Color = 16711680 is kept as is, which is clBlue.
        if (v.kind == Value::Integer && enumAcceptsIntegers(e))
            return integerOfType(type, v.integer);
        if (v.kind != Value::Ident)
            return expected(QStringLiteral("a value of %1").arg(QLatin1String(e.name())));
        const auto key = enumKey(e, v.text);
        if (!key)
            fail(v.line, QStringLiteral("%1 is not a value of %2").arg(v.text, QLatin1String(e.name())));
        return integerOfType(type, *key);
    }
    // The handler name is bound by the registered binder against the root. Whatever the binder
    // throws is reported at the value's line.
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
        // True and False are accepted in any case; any other identifier is rejected.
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
        if (v.kind != Value::Integer)
            return expected(QStringLiteral("an integer"));
        QVariant result = QVariant(v.integer);
        const bool isUnsigned = type.id() == QMetaType::UInt || type.id() == QMetaType::UShort
                                || type.id() == QMetaType::UChar || type.id() == QMetaType::ULongLong;
        const int bits = type.sizeOf() * 8;
        // The check is made before conversion, so nothing wraps around silently. UChar (8 bits)
        // allows 0..255, so 300 fails. Short allows -32768..32767. A 64-bit unsigned type only
        // rejects negative values, and a 64-bit signed one accepts any value.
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
        if (v.kind != Value::Integer && v.kind != Value::Float)
            return expected(QStringLiteral("a number"));
        // Integers are accepted for floating-point properties. Float then narrows the double.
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
        // Empty data {} gives a null image, which matches the writer leaving null images out.
        if (v.bytes.isEmpty())
            return QImage();
        // The format is detected from the data itself, while the writer always produces BMP.
        QImage image = QImage::fromData(v.bytes);
        if (image.isNull())
            fail(v.line, QStringLiteral("the binary data of %1 is not a bitmap").arg(QLatin1String(p.name())));
        return image;
    }
    default:
        break;
    }
    // A sub-object property cannot take a value whole, so the message points to the dotted form
    // instead.
    if (isPersistentType(type))
        fail(v.line, QStringLiteral("%1 is set through its parts, as %1.Name = ...").arg(QLatin1String(p.name())));
    fail(v.line, QStringLiteral("%1 has a type that layouts cannot hold (%2)").arg(QLatin1String(p.name()), typeName(p)));
}

// Writes through the class's own meta-call so that an exception from a setter
// reaches us without passing through Qt.
void writeProperty(QObject* object, const QMetaProperty& p, QVariant value)
{
    // The arguments follow Qt's layout for WriteProperty: a data pointer, the variant, a status
    // and flags. The status is not read back afterwards.
    if (value.metaType() != p.metaType() && !value.convert(p.metaType()))
        throw Exception(QStringLiteral("cannot convert the value of %1").arg(QLatin1String(p.name())));
    int status = -1;
    int flags = 0;
    void* argv[] = {value.data(), &value, &status, &flags};
    object->qt_metacall(QMetaObject::WriteProperty, p.propertyIndex(), argv);
}

// ---------------------------------------------------------------- reader

struct PendingReference {
    // A reference waits here with its target object and property, the component name and the line
    // for messages.
    QObject* object;
    QMetaProperty property;
    QString name;
    int line;
};

class Reader {
public:
    // Each Reader serves one load only.
    Reader(QObject* root, const QString& text) : fRoot(root), fTokens(text) {}

    void read()
    {
        // A layout holds exactly one top-level object, and that object is the root.
        readObject(nullptr);
        if (fTokens.token().kind != Token::End)
            fail(fTokens.token().line, QStringLiteral("text after the final end: %1").arg(TokenReader::shown(fTokens.token())));
        // References are resolved only after every component exists, so a property may name a
        // component declared further down.
        resolveReferences();
        // Loaded() runs in creation order, and only on components that declare it as an invokable
        // method. The root is not in fCreated, so its own Loaded() is not called here.
        for (const auto& [component, line] : fCreated) {
            const int index = component->metaObject()->indexOfMethod("Loaded()");
            if (index < 0)
                continue;
            try {
                void* argv[] = {nullptr};
                component->qt_metacall(QMetaObject::InvokeMetaMethod, index, argv);
            } catch (const Exception& e) {
                fail(line, e.Message);
            }
        }
        for (const Extension& extension : extensions())
            if (extension.finishRead)
                extension.finishRead(fRoot);
    }

private:
    // Names are compared up the superclass chain, so a layout may name the root's class or any
    // base class of it.
    static bool inheritsClass(const QMetaObject* meta, const QString& className)
    {
        for (; meta; meta = meta->superClass())
            if (className == QLatin1String(meta->className()))
                return true;
        return false;
    }

    void readObject(QObject* parent)
    {
        const int line = fTokens.token().line;
        if (!fTokens.isKeyword("object"))
            fail(line, QStringLiteral("%1 expected, found %2").arg(q(QStringLiteral("object")), TokenReader::shown(fTokens.token())));
        fTokens.advance();
        const QString name = fTokens.expectIdent(QStringLiteral("a component name"));
        fTokens.expectSymbol(u':');
        const QString className = fTokens.expectIdent(QStringLiteral("a class name"));

        // Forms nest a few levels; a runaway nesting is a damaged layout, not a stack to exhaust.
        constexpr int maxDepth = 64;
        // Depth counts open objects. It is lowered only when an object ends normally, so it always
        // equals the current nesting.
        if (++fDepth > maxDepth)
            fail(line, QStringLiteral("components nest deeper than %1 levels").arg(maxDepth));

        QObject* component = nullptr;
        // The top object binds to the root, and the root takes its name from the layout.
        if (!parent) {
            if (!inheritsClass(fRoot->metaObject(), className))
                fail(line, QStringLiteral("the layout is for %1, not for %2").arg(className, QLatin1String(fRoot->metaObject()->className())));
            fRoot->setObjectName(name);
            component = fRoot;
        } else {
            component = create(parent, name, className, line);
        }

        for (;;) {
            // Text that ends before "end" is reported at the object's own line.
            if (fTokens.token().kind == Token::End)
                fail(line, QStringLiteral("%1 has no end").arg(name));
            if (fTokens.isKeyword("end")) {
                fTokens.advance();
                --fDepth;
                return;
            }
            if (fTokens.isKeyword("object")) {
                readObject(component);
                continue;
            }
            readProperty(component);
        }
    }

    QObject* create(QObject* parent, const QString& name, const QString& className, int line)
    {
        const auto entry = classes().find(className);
        if (entry == classes().end())
            fail(line, QStringLiteral("class %1 is not known").arg(className));
        const QMetaObject* meta = entry->second.metaObject;
        // A widget class needs a widget parent, because it would be placed inside it.
        if (meta->inherits(&QWidget::staticMetaObject) && !qobject_cast<QWidget*>(parent))
            fail(line, QStringLiteral("control %1 cannot lie inside %2, which is no control").arg(name, parent->objectName()));
        // Names must be unique across the whole layout, regardless of case. The root's name is
        // compared directly because it is not in fNames.
        if (name.compare(fRoot->objectName(), Qt::CaseInsensitive) == 0 || fNames.contains(name.toLower()))
            fail(line, QStringLiteral("a component named %1 already exists").arg(name));
        fNames.insert(name.toLower());

        QObject* component = nullptr;
        try {
            component = entry->second.factory(parent);
        } catch (const Exception& e) {
            fail(line, e.Message);
        }
        component->setObjectName(name);
        // Recorded here so that Loaded() can be called later, with this line for errors.
        fCreated.emplace_back(component, line);
        bindField(component, name, line);
        return component;
    }

    // The root's published field of the component's name, as Delphi's form fields.
    void bindField(QObject* component, const QString& name, int line)
    {
        // Uses the root's property with exactly the component's name. A missing property or a
        // non-pointer property is skipped without a word, while a pointer of an unrelated class
        // fails.
        const QMetaObject* meta = fRoot->metaObject();
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        if (index < 0)
            return;
        const QMetaProperty field = meta->property(index);
        const QMetaType type = field.metaType();
        if (!(type.flags() & QMetaType::PointerToQObject))
            return;
        if (type.metaObject() && !component->metaObject()->inherits(type.metaObject()))
            fail(line, QStringLiteral("%1 of %2 is a %3, not a %4")
                           .arg(name, QLatin1String(meta->className()), QLatin1String(type.metaObject()->className()),
                                QLatin1String(component->metaObject()->className())));
        // The variant is built with the field's own pointer type, so writeProperty needs no
        // conversion.
        QVariant value(type);
        *static_cast<QObject**>(value.data()) = component;
        writeProperty(fRoot, field, value);
    }

    void readProperty(QObject* component)
    {
        const int line = fTokens.token().line;
        if (fTokens.token().kind != Token::Ident)
            fail(line, QStringLiteral("a property name, object or end expected, found %1").arg(TokenReader::shown(fTokens.token())));
        const QString path = fTokens.token().text;
        fTokens.advance();
        if (!fTokens.isSymbol(u'='))
            fail(fTokens.token().line, QStringLiteral("%1 expected after %2, found %3").arg(q(QStringLiteral("=")), path, TokenReader::shown(fTokens.token())));
        fTokens.advance();
        const Value value = fTokens.readValue();
        // Except for binary data and text, a value on a different line from its property means the
        // line ended after "=", and the next line's token was read in its place.
        if (value.line != line && value.kind != Value::Binary && value.kind != Value::String)
            fail(line, QStringLiteral("%1 has no value").arg(path));

        // Font.Name: walk the sub-objects to the last part.
        QObject* target = component;
        const QStringList parts = path.split(u'.');
        for (int i = 0; i < parts.size(); ++i) {
            if (parts[i].isEmpty())
                fail(line, QStringLiteral("%1 is not a property name").arg(q(path)));
            // Every part except the last must be a sub-object. It is read from the current target
            // and becomes the next target.
            const QMetaProperty p = findProperty(target->metaObject(), parts[i]);
            if (!p.isValid())
                fail(line, QStringLiteral("%1 has no property %2").arg(QLatin1String(target->metaObject()->className()), parts[i]));
            if (i + 1 < parts.size()) {
                if (!isPersistentType(p.metaType()))
                    fail(line, QStringLiteral("%1 has no parts such as %2").arg(parts[i], parts[i + 1]));
                target = p.read(target).value<QObject*>();
                if (!target)
                    fail(line, QStringLiteral("%1 is not there to set").arg(parts.mid(0, i + 1).join(u'.')));
                continue;
            }
            if (!p.isWritable())
                fail(line, QStringLiteral("%1 of %2 is read-only").arg(parts[i], QLatin1String(target->metaObject()->className())));
            // References are only recorded at this point; resolveReferences writes them later.
            if (isComponentReference(p.metaType())) {
                if (value.kind != Value::Ident)
                    fail(value.line, QStringLiteral("%1 takes a component name").arg(parts[i]));
                fReferences.push_back({target, p, value.text, value.line});
                return;
            }
            // The conversion is done against the root, because event handlers are bound on the
            // root.
            const QVariant converted = convert(p, value, fRoot);
            try {
                writeProperty(target, p, converted);
            } catch (const Exception& e) {
                // Setter errors are reported as "Component.Path: message".
                fail(line, QStringLiteral("%1.%2: %3").arg(component->objectName(), path, e.Message));
            }
        }
    }

    void resolveReferences()
    {
        for (const PendingReference& r : fReferences) {
            // The root is matched regardless of case. Any other component is found by exact name
            // anywhere below the root, since findChild searches recursively.
            QObject* found = r.name.compare(fRoot->objectName(), Qt::CaseInsensitive) == 0
                                 ? fRoot
                                 : fRoot->findChild<QObject*>(r.name);
            const QMetaObject* wanted = r.property.metaType().metaObject();
            if (!found)
                fail(r.line, QStringLiteral("there is no component %1").arg(r.name));
            if (wanted && !found->metaObject()->inherits(wanted))
                fail(r.line, QStringLiteral("%1 is no %2").arg(r.name, QLatin1String(wanted->className())));
            QVariant value(r.property.metaType());
            *static_cast<QObject**>(value.data()) = found;
            try {
                writeProperty(r.object, r.property, value);
            } catch (const Exception& e) {
                fail(r.line, e.Message);
            }
        }
    }

    QObject* fRoot;
    TokenReader fTokens;
    QSet<QString> fNames;
    int fDepth = 0;
    std::vector<std::pair<QObject*, int>> fCreated;
    std::vector<PendingReference> fReferences;
};

// ---------------------------------------------------------------- writer

QString setText(const QMetaEnum& e, qlonglong bits)
{
    // Emits each non-zero key whose bits are all set, in enum order. For example, 3 gives [fsBold,
    // fsItalic] and 0 gives []. Bits that no key covers are dropped.
    QStringList keys;
    for (int i = 0; i < e.keyCount(); ++i)
        if (e.value(i) != 0 && (bits & e.value(i)) == e.value(i))
            keys << QLatin1String(e.key(i));
    return u'[' + keys.join(QStringLiteral(", ")) + u']';
}

// The value as a layout writes it; nullopt when it is "empty" (text, image,
// unbound handler, no component) and so left out without a declared default.
std::optional<QString> formatValue(const QMetaProperty& p, const QVariant& v, const QString& indent)
{
    const QMetaType type = p.metaType();
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        const qlonglong n = integerOf(v);
        if (e.isFlag())
            return setText(e, n);
        // A value with no key is written as a number. For example, TColor 0x123456 is written as
        // 1193046.
        if (const char* key = e.valueToKey(int(n)))
            return QString::fromLatin1(key);
        return QString::number(n);
    }
    // A handler that is not bound is left out.
    if (isEventType(type)) {
        const TMethod& m = asMethod(v);
        if (m.Name.isEmpty())
            return std::nullopt;
        return QString::fromUtf8(m.Name);
    }
    if (isComponentReference(type)) {
        // A null component or one without a name is left out.
        QObject* o = *static_cast<QObject* const*>(v.constData());
        if (!o || o->objectName().isEmpty())
            return std::nullopt;
        return o->objectName();
    }
    switch (type.id()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    // Seventeen significant digits let a double read back exactly.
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
        if (!image.save(&buffer, "BMP"))
            throw Exception(QStringLiteral("%1 cannot be written as a bitmap").arg(QLatin1String(p.name())));
        return binaryText(bytes, indent);
    }
    default:
        break;
    }
    // Other built-in types that convert to an integer, such as Int or UInt, are written in
    // decimal. User types and enums are rejected.
    if (QMetaType::canConvert(type, QMetaType::fromType<qlonglong>()) && (type.flags() & QMetaType::IsEnumeration) == 0
        && type.id() < QMetaType::User)
        return QString::number(v.toLongLong());
    throw Exception(QStringLiteral("%1 has a type that layouts cannot hold (%2)").arg(QLatin1String(p.name()), typeName(p)));
}

// These defaults apply to a property of any class with this name, unless the class declares its
// own default.
const QHash<QString, QString>& commonDefaults()
{
    static const QHash<QString, QString> defaults{
        {QStringLiteral("Align"), QStringLiteral("alNone")},
        {QStringLiteral("Anchors"), QStringLiteral("[akLeft, akTop]")},
        {QStringLiteral("Enabled"), QStringLiteral("True")},
        {QStringLiteral("Visible"), QStringLiteral("True")},
        {QStringLiteral("ParentFont"), QStringLiteral("True")},
        {QStringLiteral("ParentShowHint"), QStringLiteral("True")},
        {QStringLiteral("ParentDoubleBuffered"), QStringLiteral("True")},
        {QStringLiteral("ParentColor"), QStringLiteral("True")},
        {QStringLiteral("TabOrder"), QStringLiteral("-1")},
        {QStringLiteral("TabStop"), QStringLiteral("False")},
    };
    return defaults;
}

std::optional<QString> classInfo(const QMetaObject* meta, const QByteArray& key)
{
    const int index = meta->indexOfClassInfo(key.constData());
    if (index < 0)
        return std::nullopt;
    return QString::fromUtf8(meta->classInfo(index).value());
}

// The declared default as the writer would write it.
std::optional<QString> defaultText(QObject* object, const QMetaProperty& p, const QString& indent)
{
    const QString name = QLatin1String(p.name());
    // A class info entry "Default.<Name>" takes precedence over the common table.
    std::optional<QString> text = classInfo(object->metaObject(), "Default." + QByteArray(p.name()));
    if (!text && commonDefaults().contains(name))
        text = commonDefaults().value(name);
    if (!text)
        return std::nullopt;
    // Read the declaration as a layout value, so that spelling does not matter.
    Value v;
    try {
        // The declaration is parsed and formatted again so that it compares equal with written
        // text. For example, "[akTop,akLeft]" becomes "[akLeft, akTop]".
        v = parseValue(*text);
    } catch (const Fault& fault) {
        fail(fault.line, QStringLiteral("the default %1 of %2 of %3: %4")
                             .arg(q(*text), name, QLatin1String(object->metaObject()->className()), fault.what));
    }
    return formatValue(p, convert(p, v, object), indent);
}

bool storageTestHolds(QObject* object, const QMetaProperty& p)
{
    // STORED false always wins. Next comes a "Stored.<Name>" class info naming a method that
    // returns bool, called directly; if that call fails, stored stays true. After that, the first
    // extension that gives an answer decides.
    if (!p.isStored())
        return false;
    if (const auto method = classInfo(object->metaObject(), "Stored." + QByteArray(p.name()))) {
        bool stored = true;
        QMetaObject::invokeMethod(object, method->toLatin1().constData(), Qt::DirectConnection, Q_RETURN_ARG(bool, stored));
        return stored;
    }
    for (const Extension& extension : extensions())
        if (extension.storageTest)
            if (const std::optional<bool> stored = extension.storageTest(object, p))
                return *stored;
    return true;
}

bool isWrittenComponent(QObject* child)
{
    // Only named children are written, and only if their exact class is registered under its own
    // name. Internal children and unregistered subclasses are skipped.
    if (child->objectName().isEmpty())
        return false;
    const auto entry = classes().find(QString::fromLatin1(child->metaObject()->className()));
    return entry != classes().end() && entry->second.metaObject == child->metaObject();
}

class Writer {
public:
    QString write(QObject* root)
    {
        writeObject(root, QString());
        return fOut;
    }

private:
    void writeObject(QObject* object, const QString& indent)
    {
        fOut += indent + QStringLiteral("object %1: %2\n").arg(object->objectName(), QLatin1String(object->metaObject()->className()));
        // Properties are indented two spaces more than their object's header.
        writeProperties(object, QString(), indent + QStringLiteral("  "));
        // Children are written in children() order, each one nested as its own object.
        for (QObject* child : object->children())
            if (isWrittenComponent(child))
                writeObject(child, indent + QStringLiteral("  "));
        fOut += indent + QStringLiteral("end\n");
    }

    void writeProperties(QObject* object, const QString& prefix, const QString& indent)
    {
        const QMetaObject* meta = object->metaObject();
        // Declaration order, inherited first; a redeclared property keeps the place
        // of the one it redeclares.
        QSet<QByteArray> seen;
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QByteArray name = meta->property(i).name();
            if (!isStoredName(name.constData()) || seen.contains(name))
                continue;
            seen.insert(name);
            // indexOfProperty returns the most-derived declaration, so the redeclared property's
            // value is written at its base's position.
            const QMetaProperty p = meta->property(meta->indexOfProperty(name.constData()));
            // Read-only sub-objects are still walked, because their parts are written with the
            // "Name." prefix.
            if (!storageTestHolds(object, p) || (!p.isWritable() && !isPersistentType(p.metaType())))
                continue;
            const QVariant value = p.read(object);
            if (isPersistentType(p.metaType())) {
                if (QObject* part = value.value<QObject*>())
                    writeProperties(part, prefix + QLatin1String(name) + u'.', indent);
                continue;
            }
            const std::optional<QString> text = formatValue(p, value, indent);
            const std::optional<QString> fallback = defaultText(object, p, indent);
            // A property is left out when its value is empty or when its text equals the declared
            // default.
            if (!text || (fallback && *fallback == *text))
                continue;
            fOut += indent + prefix + QLatin1String(name) + QStringLiteral(" = ") + *text + u'\n';
        }
    }

    QString fOut;
};

} // namespace

bool registerClass(const QMetaObject* metaObject, Factory factory)
{
    // The function returns true so that it can initialise a static bool at file scope; the same
    // holds for the two functions below.
    classes()[QString::fromLatin1(metaObject->className())] = {metaObject, factory};
    return true;
}

bool registerEventType(QMetaType type, EventBinder binder)
{
    eventTypes().insert(type.id(), binder);
    return true;
}

bool registerExtension(const Extension& extension)
{
    extensions().push_back(extension);
    return true;
}

void loadLayout(QObject* root, const QString& text, const QString& source)
{
    // Only a Fault gets the source name and line. A failure leaves any components created so far
    // in place under the root.
    try {
        Reader(root, text).read();
    } catch (const Fault& fault) {
        throw ELayoutError(fault.line, source, fault.what);
    }
}

void loadLayoutResource(QObject* root, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The layout %1 cannot be read: %2").arg(path, file.errorString()));
    // The whole file is read as UTF-8, and its path names the source in error messages.
    loadLayout(root, QString::fromUtf8(file.readAll()), path);
}

QString writeLayout(QObject* root)
{
    try {
        return Writer().write(root);
    } catch (const Fault& fault) {
        // Writer faults, such as a bad default declaration, become a plain Exception without a
        // line.
        throw Exception(fault.what);
    }
}

} // namespace StoredLayout
