// Where an archive's item goes back to, through the company's plan.
#include "archives/RestoreMap.h"
#include "platform/files/FileSearch.h"
#include "platform/sevenzip/MaskList.h"

namespace {

// A component such as "C:" or "c:foo", whose second character is a colon, counts as a drive.
bool isDriveComponent(const QString& component)
{
    return component.size() >= 2 && component[1] == u':';
}

// Why the stored path cannot be trusted, or empty.
QString unsafePathReason(const QString& storedPath, const QStringList& components)
{
    // The checks run in this order, so the first matching reason is the one reported.
    if (storedPath.contains(QChar(u'\0')))
        return QStringLiteral("holds a NUL character");
    if (storedPath.startsWith(u'/') || storedPath.startsWith(u'\\'))
        return QStringLiteral("is absolute");
    // split always yields at least one element, even for an empty path, so constFirst is defined
    // here.
    if (isDriveComponent(components.constFirst()))
        return QStringLiteral("has a drive");
    for (const QString& component : components) {
        // An empty component comes from a doubled or trailing "/", e.g. "a//b.txt" or "a/".
        if (component.isEmpty())
            return QStringLiteral("has an empty component");
        if (component == u"." || component == u"..")
            return QStringLiteral("has a \"%1\" component").arg(component);
    }
    return QString();
}

// A request's Mask may hold several masks, split by splitMasks; any one of them matching is
// enough.
bool matchesAnyMask(const QString& name, const QString& masks)
{
    for (const QString& mask : sevenzip::splitMasks(masks))
        if (files::matchesMask(name, mask))
            return true;
    return false;
}

TItemPlacement refused(const QString& reason)
{
    return TItemPlacement{std::nullopt, reason};
}

} // namespace

// E.g. "firma3/docs/a.txt" splits into the name "a.txt" and the folder ["firma3", "docs"], which
// matches a request whose Folder is "firma3\docs".
TItemPlacement PlaceOfItem(const std::vector<TAddRequest>& plan, const QString& storedPath)
{
    const QStringList components = storedPath.split(u'/');
    if (const QString reason = unsafePathReason(storedPath, components); !reason.isEmpty())
        return refused(QStringLiteral("its path %1").arg(reason));
    // A single component is a file at the archive's root, which no plan folder stores.
    if (components.size() < 2)
        return refused(QStringLiteral("it is in no folder of the plan"));
    const QString name = components.constLast();
    // Compared component by component: a stored "lumo\firma3" is one name, not two folders.
    const QStringList folderComponents = components.mid(0, components.size() - 1);
    const QString folder = folderComponents.join(u'/');

    const TAddRequest* first = nullptr;
    bool nameMatches = false;
    // Every request with this folder must name the same directory, compared case-insensitively;
    // two different directories would leave the target ambiguous, so the item is refused.
    for (const TAddRequest& request : plan) {
        if (request.Folder.split(u'\\') != folderComponents)
            continue;
        if (first && QString::compare(first->Directory, request.Directory, Qt::CaseInsensitive) != 0)
            return refused(QStringLiteral("the plan stores both %1 and %2 in the folder \"%3\"")
                               .arg(first->Directory, request.Directory, folder));
        first = first ? first : &request;
        // The name may match the mask of any request with this folder, not only the first
        // request's.
        nameMatches = nameMatches || matchesAnyMask(name, request.Mask);
    }
    if (!first)
        return refused(QStringLiteral("no request of the plan stores the folder \"%1\"").arg(folder));
    if (!nameMatches)
        return refused(QStringLiteral("no mask of the plan for the folder \"%1\" matches its name").arg(folder));
    // The item goes back to the directory of the first matching request, under its stored name.
    return TItemPlacement{TRestorePlace{first->Directory, name}, QString()};
}

// "C:\Data\firma3" gives ["Data", "firma3"], and "C:\" gives an empty list. The result is none
// without an ASCII drive letter and colon, as in "\\server\share", or with a ".", ".." or "/"
// component.
std::optional<QStringList> ComponentsBelowDrive(const QString& windowsDirectory)
{
    if (windowsDirectory.size() < 2 || windowsDirectory[1] != u':' || !windowsDirectory[0].isLetter()
        || windowsDirectory[0].unicode() > 127)
        return std::nullopt;
    QStringList components;
    // SkipEmptyParts drops the empty pieces left by doubled or trailing backslashes, so
    // "C:\Data\\x\" gives ["Data", "x"].
    for (const QString& component : windowsDirectory.mid(2).split(u'\\', Qt::SkipEmptyParts)) {
        if (component == u"." || component == u".." || component.contains(u'/'))
            return std::nullopt;
        components.append(component);
    }
    return components;
}
