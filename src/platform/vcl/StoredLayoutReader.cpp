// Reading a stored layout: components created by class name, properties applied in order.
#include "platform/vcl/StoredLayout.h"
#include "platform/vcl/StoredLayoutProperties.h"
#include "platform/vcl/StoredLayoutText.h"
#include <QFile>
#include <QSet>
#include <utility>
#include <vector>

// Loads a stored layout onto an existing root object, creating its child components and setting
// their properties. A Reader walks the tokens from TokenReader and binds the outermost object to
// the root, which must have the layout's class or inherit from it. It builds each nested object
// through its class's registered factory and applies each property as soon as it is read.
// Component references are queued until the whole text is read, so they can name components
// declared further down. Then each created component's Loaded() method runs and extension
// finishRead hooks follow. loadLayout turns each Fault into an ELayoutError whose message reads
// "source, line N: what".
ELayoutError::ELayoutError(int line, const QString& source, const QString& what)
    : Exception(QStringLiteral("%1, line %2: %3").arg(source).arg(line).arg(what)), Line(line), Source(source),
      What(what)
{
}

namespace StoredLayout {

using namespace detail;

namespace {

// A reference property held back until every component exists. object is the one owning the
// property, possibly a sub-object such as a Font; name is as written; line is where its value
// stands.
struct PendingReference {
    QObject* object;
    QMetaProperty property;
    QString name;
    int line;
};

class Reader {
public:
    // The TokenReader reads its first token while it is built, so a lexer fault can already be
    // thrown here, inside loadLayout's try.
    Reader(QObject* root, const QString& text) : fRoot(root), fTokens(text) {}

    void read()
    {
        // A null parent marks the outermost object, which is bound to fRoot instead of being
        // created.
        readObject(nullptr);
        if (token().kind != Token::End)
            fail(token().line, QStringLiteral("text after the final end: %1").arg(TokenReader::shown(token())));
        // References are set before any Loaded() runs, so Loaded() already sees every reference
        // filled in.
        resolveReferences();
        // Each component is created before its children are read, so parents run Loaded() before
        // their children. The root is never in fCreated, so its Loaded() is not called here.
        for (const auto& [component, line] : fCreated) {
            // Components without a Loaded() method are skipped.
            const int index = component->metaObject()->indexOfMethod("Loaded()");
            if (index < 0)
                continue;
            try {
                // argv[0] is the slot for a return value, left null because no result is wanted.
                void* argv[] = {nullptr};
                component->qt_metacall(QMetaObject::InvokeMetaMethod, index, argv);
            } catch (const Exception& e) {
                // A throwing Loaded() is reported at the line of that component's "object" header.
                fail(line, e.Message);
            }
        }
        for (const Extension& extension : extensions())
            if (extension.finishRead)
                extension.finishRead(fRoot);
    }

private:
    const Token& token() const { return fTokens.token(); }

    // Compares the name exactly against each class up the superClass chain. For example, a layout
    // declared for QWidget matches a root whose class derives from QWidget.
    static bool inheritsClass(const QMetaObject* meta, const QString& className)
    {
        for (; meta; meta = meta->superClass())
            if (className == QLatin1String(meta->className()))
                return true;
        return false;
    }

    // Reads "object Name: Class", then properties and nested objects in any order, until the
    // matching "end".
    void readObject(QObject* parent)
    {
        const int line = token().line;
        if (!fTokens.isKeyword("object"))
            fail(line, QStringLiteral("%1 expected, found %2").arg(q(QStringLiteral("object")), TokenReader::shown(token())));
        fTokens.advance();
        const QString name = fTokens.expectIdent(QStringLiteral("a component name"));
        fTokens.expectSymbol(u':');
        const QString className = fTokens.expectIdent(QStringLiteral("a class name"));

        // Forms nest a few levels; a runaway nesting is a damaged layout, not a stack to exhaust.
        constexpr int maxDepth = 64;
        // fDepth counts the objects now open and drops back at each "end". A fault abandons the
        // whole Reader, so it need not be restored on that path.
        if (++fDepth > maxDepth)
            fail(line, QStringLiteral("components nest deeper than %1 levels").arg(maxDepth));

        QObject* component = nullptr;
        if (!parent) {
            if (!inheritsClass(fRoot->metaObject(), className))
                fail(line, QStringLiteral("the layout is for %1, not for %2").arg(className, QLatin1String(fRoot->metaObject()->className())));
            // The root takes the layout's name, which create() then uses to reject children with
            // the same name.
            fRoot->setObjectName(name);
            component = fRoot;
        } else {
            component = create(parent, name, className, line);
        }

        for (;;) {
            // The text ran out while this object was still open, so the fault points at its header
            // line.
            if (token().kind == Token::End)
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
        const ClassEntry* entry = findClass(className);
        if (!entry)
            fail(line, QStringLiteral("class %1 is not known").arg(className));
        const QMetaObject* meta = entry->metaObject;
        // A class derived from QWidget may only be created under a parent that is a QWidget.
        if (meta->inherits(&QWidget::staticMetaObject) && !qobject_cast<QWidget*>(parent))
            fail(line, QStringLiteral("control %1 cannot lie inside %2, which is no control").arg(name, parent->objectName()));
        // Names are unique regardless of case. fNames holds the lower-cased names of created
        // children, and the root's name is checked separately.
        if (name.compare(fRoot->objectName(), Qt::CaseInsensitive) == 0 || fNames.contains(name.toLower()))
            fail(line, QStringLiteral("a component named %1 already exists").arg(name));
        fNames.insert(name.toLower());

        QObject* component = nullptr;
        try {
            // An Exception from the factory becomes a fault on this object's line.
            component = entry->factory(parent);
        } catch (const Exception& e) {
            fail(line, e.Message);
        }
        component->setObjectName(name);
        // Recorded with its header line, for the Loaded() pass in read().
        fCreated.emplace_back(component, line);
        // Called after setObjectName, so the field is bound to a component that already carries
        // its name.
        bindField(component, name, line);
        return component;
    }

    // The root's published field of the component's name, as Delphi's form fields.
    void bindField(QObject* component, const QString& name, int line)
    {
        const QMetaObject* meta = fRoot->metaObject();
        // indexOfProperty matches the exact name only. A component with no field of its name is
        // simply not bound.
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        if (index < 0)
            return;
        const QMetaProperty field = meta->property(index);
        const QMetaType type = field.metaType();
        // A root property of the same name that is not a QObject pointer is left alone.
        if (!(type.flags() & QMetaType::PointerToQObject))
            return;
        // When the pointer type has no known meta-object, any component is accepted.
        if (type.metaObject() && !component->metaObject()->inherits(type.metaObject()))
            fail(line, QStringLiteral("%1 of %2 is a %3, not a %4")
                           .arg(name, QLatin1String(meta->className()), QLatin1String(type.metaObject()->className()),
                                QLatin1String(component->metaObject()->className())));
        // The variant is built with the field's own pointer type and then given the component, so
        // its type matches the property.
        QVariant value(type);
        *static_cast<QObject**>(value.data()) = component;
        writeProperty(fRoot, field, value);
    }

    void readProperty(QObject* component)
    {
        const int line = token().line;
        if (token().kind != Token::Ident)
            fail(line, QStringLiteral("a property name, object or end expected, found %1").arg(TokenReader::shown(token())));
        // The lexer keeps dots inside identifiers, so a path such as Font.Name arrives as one
        // token.
        const QString path = token().text;
        fTokens.advance();
        if (!fTokens.isSymbol(u'='))
            fail(token().line, QStringLiteral("%1 expected after %2, found %3").arg(q(QStringLiteral("=")), path, TokenReader::shown(token())));
        fTokens.advance();
        const Value value = fTokens.readValue();
        // A value must start on the property's own line unless it is text or binary data. For
        // example, "Caption =" followed by a line "Width = 3" would read Width as the value and
        // fail with "Caption has no value".
        if (value.line != line && value.kind != Value::Binary && value.kind != Value::String)
            fail(line, QStringLiteral("%1 has no value").arg(path));

        // Font.Name: walk the sub-objects to the last part.
        QObject* target = component;
        const QStringList parts = path.split(u'.');
        for (int i = 0; i < parts.size(); ++i) {
            // An empty part comes from text such as "Font..Name" or a trailing dot.
            if (parts[i].isEmpty())
                fail(line, QStringLiteral("%1 is not a property name").arg(q(path)));
            const QMetaProperty p = findProperty(target->metaObject(), parts[i]);
            if (!p.isValid())
                fail(line, QStringLiteral("%1 has no property %2").arg(QLatin1String(target->metaObject()->className()), parts[i]));
            // Each part before the last must be a persistent sub-object that is not null. The walk
            // continues on the object it holds, and the last part is set there.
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
            // A reference must be a bare identifier. It is queued, and since it is always the last
            // part, reading this property ends here.
            if (isComponentReference(p.metaType())) {
                if (value.kind != Value::Ident)
                    fail(value.line, QStringLiteral("%1 takes a component name").arg(parts[i]));
                fReferences.push_back({target, p, value.text, value.line});
                return;
            }
            const QVariant converted = convert(p, value, fRoot);
            try {
                writeProperty(target, p, converted);
            } catch (const Exception& e) {
                // A throwing setter is reported with the full path, for example
                // "Button1.Font.Name: message".
                fail(line, QStringLiteral("%1.%2: %3").arg(component->objectName(), path, e.Message));
            }
        }
    }

    void resolveReferences()
    {
        for (const PendingReference& r : fReferences) {
            // The root is matched regardless of case. Other names go through findChild, which
            // searches all descendants for an exact object name.
            QObject* found = r.name.compare(fRoot->objectName(), Qt::CaseInsensitive) == 0
                                 ? fRoot
                                 : fRoot->findChild<QObject*>(r.name);
            const QMetaObject* wanted = r.property.metaType().metaObject();
            if (!found)
                fail(r.line, QStringLiteral("there is no component %1").arg(r.name));
            // With no meta-object for the property's pointer type, any component is accepted.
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
    // Lower-cased names of created components, for the duplicate check regardless of case.
    QSet<QString> fNames;
    int fDepth = 0;
    // Each created component with the line of its header, in creation order.
    std::vector<std::pair<QObject*, int>> fCreated;
    std::vector<PendingReference> fReferences;
};

} // namespace

void loadLayout(QObject* root, const QString& text, const QString& source)
{
    // Only Fault is translated here. Other exceptions pass through unchanged, and components
    // created before the fault stay with their parents.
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
    // The whole file is decoded as UTF-8, and its path becomes the source name in faults.
    loadLayout(root, QString::fromUtf8(file.readAll()), path);
}

} // namespace StoredLayout
