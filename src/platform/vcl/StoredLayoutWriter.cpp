// Writing a component as a stored layout: the stored properties that differ from their defaults.
#include "platform/vcl/StoredLayout.h"
#include "platform/vcl/StoredLayoutProperties.h"
#include "platform/vcl/StoredLayoutText.h"
#include <QHash>
#include <QSet>
#include <optional>

namespace StoredLayout {

using namespace detail;

namespace {

// Writes a root object and its registered child components as layout text, in the form the reader
// accepts. Writer works depth-first: "object Name: Class", then the stored properties, then the
// children, then "end", indenting two spaces per level. A property is written only when its
// storage test holds, it is writable, and its text is not empty. Its text must also differ from
// the declared default, which comes from the class info "Default.<name>" or else a common table.
// Persistent sub-objects are flattened into dotted lines such as Font.Name, and writeLayout turns
// each Fault into an Exception.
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
    // indexOfClassInfo also searches inherited class info, so a default declared on a base class
    // applies to subclasses.
    const int index = meta->indexOfClassInfo(key.constData());
    if (index < 0)
        return std::nullopt;
    return QString::fromUtf8(meta->classInfo(index).value());
}

// The declared default as the writer would write it.
std::optional<QString> defaultText(QObject* object, const QMetaProperty& p, const QString& indent)
{
    const QString name = QLatin1String(p.name());
    std::optional<QString> text = classInfo(object->metaObject(), "Default." + QByteArray(p.name()));
    // A class's own declaration wins over the common table.
    if (!text && commonDefaults().contains(name))
        text = commonDefaults().value(name);
    if (!text)
        return std::nullopt;
    // Read the declaration as a layout value, so that spelling does not matter.
    Value v;
    try {
        // Parsing and then formatting the default makes spelling differences vanish:
        // "[akLeft,akTop]" and "[akLeft, akTop]" come out the same.
        v = parseValue(*text);
    } catch (const Fault& fault) {
        fail(fault.line, QStringLiteral("the default %1 of %2 of %3: %4")
                             .arg(q(*text), name, QLatin1String(object->metaObject()->className()), fault.what));
    }
    return formatValue(p, convert(p, v, object), indent);
}

bool storageTestHolds(QObject* object, const QMetaProperty& p)
{
    // A STORED false property is never written. Next, a "Stored.<name>" class info names a method
    // to ask directly. Then the first extension with an answer decides, and otherwise the property
    // is stored.
    if (!p.isStored())
        return false;
    if (const auto method = classInfo(object->metaObject(), "Stored." + QByteArray(p.name()))) {
        // If the named method cannot be invoked, stored keeps its true.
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
    // Only named children whose exact class is registered are written. Unnamed children, or
    // children of an unregistered subclass, are skipped along with their whole subtree.
    if (child->objectName().isEmpty())
        return false;
    const ClassEntry* entry = findClass(QString::fromLatin1(child->metaObject()->className()));
    return entry && entry->metaObject == child->metaObject();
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
        writeProperties(object, QString(), indent + QStringLiteral("  "));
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
            // indexOfProperty looks from the most derived class, so the redeclaration is the one
            // read and tested.
            const QMetaProperty p = meta->property(meta->indexOfProperty(name.constData()));
            // Read-only sub-objects are still walked, because their parts are set through them.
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
            // Dropped when formatValue finds it empty or when it equals the formatted default.
            if (!text || (fallback && *fallback == *text))
                continue;
            fOut += indent + prefix + QLatin1String(name) + QStringLiteral(" = ") + *text + u'\n';
        }
    }

    QString fOut;
};

} // namespace

QString writeLayout(QObject* root)
{
    try {
        return Writer().write(root);
    } catch (const Fault& fault) {
        // The fault's line is dropped, because the writer has no layout text to point into.
        throw Exception(fault.what);
    }
}

} // namespace StoredLayout
