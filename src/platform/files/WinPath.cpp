// Windows-form paths on this file system, through the Wine prefix's drive links.
#include "platform/files/WinPath.h"

#include "platform/files/DirectoryReader.h"

#include <QByteArrayList>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace files {

namespace {

QByteArray workingDirectory()
{
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    return cwd ? QByteArray(cwd.get()) : QByteArray("/");
}

QByteArray absolute(const QByteArray& path)
{
    return path.startsWith('/') ? path : workingDirectory() + '/' + path;
}

// "/a/./b//c/../d" -> "/a/b/d", without asking the file system (as winepath does not).
QByteArray normalized(const QByteArray& absolutePath)
{
    QByteArrayList parts;
    for (const QByteArray& part : absolutePath.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

QByteArray homeDirectory()
{
    if (const char* home = getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        return user->pw_dir;
    return "/";
}

// The prefix chosen for the rest of the run; none while the environment's holds.
std::optional<QByteArray> gChosenPrefix;

QByteArray prefixOfEnvironment()
{
    if (const char* prefix = getenv("WINEPREFIX"); prefix && *prefix)
        return normalized(absolute(prefix));
    return normalized(absolute(homeDirectory() + "/.wine"));
}

bool exists(const QByteArray& path)
{
    struct stat st;
    return lstat(path.constData(), &st) == 0;
}

bool isDirectory(const QByteArray& path)
{
    struct stat st;
    return stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A drive of the prefix: its letter and the path of its root, the link itself.
struct Drive {
    char letter; // upper case
    QByteArray linkPath;
};

std::optional<QByteArray> dosDevicesOf(const QByteArray& prefix)
{
    QByteArray folder = prefix + "/dosdevices";
    if (!isDirectory(folder))
        return std::nullopt;
    return folder;
}

// The nearest of path and its ancestors that holds a dosdevices folder.
std::optional<QByteArray> nearestPrefix(const QByteArray& path)
{
    for (qsizetype end = path.size();; end = std::max<qsizetype>(path.lastIndexOf('/', end - 1), 1)) {
        const QByteArray candidate = path.left(end);
        if (dosDevicesOf(candidate == "/" ? QByteArray() : candidate))
            return candidate;
        if (end == 1)
            return std::nullopt;
    }
}

std::optional<Drive> driveOf(char upperLetter, const std::optional<QByteArray>& devices)
{
    if (!devices) {
        // A prefix without drive links: Z: is the root, as in a fresh prefix.
        if (upperLetter == 'Z')
            return Drive{'Z', "/"};
        return std::nullopt;
    }
    // Wine names the links in lower case; accept the other case as well.
    for (char letter : {char(upperLetter - 'A' + 'a'), upperLetter}) {
        QByteArray link = *devices + '/' + letter + ':';
        if (exists(link))
            return Drive{upperLetter, link};
    }
    return std::nullopt;
}

// What makes a directory the same one by whatever path it is reached.
struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> directoryIdentity(const QByteArray& path)
{
    struct stat st;
    if (stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

QByteArray joined(const QByteArray& base, const QByteArrayList& parts)
{
    QByteArray path = base == "/" ? QByteArray() : base;
    for (const QByteArray& part : parts)
        path += '/' + part;
    return path.isEmpty() ? QByteArray("/") : path;
}

// The entry of directory whose name equals name regardless of case, as Wine looks
// it up when no entry has exactly that name. error: why a directory that is there
// could not be listed, else left alone.
std::optional<QByteArray> entryIgnoringCase(const QByteArray& directory, const QString& name, int& error)
{
    DirectoryReader reader(directory);
    while (std::optional<QByteArray> entryName = reader.next())
        if (QString::compare(decodeFileName(*entryName), name, Qt::CaseInsensitive) == 0)
            return entryName;
    if (reader.error() != 0 && reader.error() != ENOENT && reader.error() != ENOTDIR)
        error = reader.error();
    return std::nullopt;
}

bool isSeparator(QChar c) { return c == u'\\' || c == u'/'; }

// The names between separators ("\\" as Windows writes it, "/" as it also accepts);
// empty ones, from doubled separators, are dropped.
QStringList componentsOf(QStringView path)
{
    QStringList names;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (i > start)
                names.append(path.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    return names;
}

} // namespace

QByteArray winePrefix()
{
    return gChosenPrefix ? *gChosenPrefix : prefixOfEnvironment();
}

void useWinePrefix(const std::optional<QByteArray>& prefix)
{
    gChosenPrefix = prefix ? std::optional(normalized(absolute(*prefix))) : std::nullopt;
}

std::optional<QByteArray> prefixContaining(const QByteArray& hostPath)
{
    if (hostPath.isEmpty() || hostPath.contains('\0'))
        return std::nullopt;
    const QByteArray path = normalized(absolute(hostPath));
    if (std::optional<QByteArray> prefix = nearestPrefix(path))
        return prefix;
    // Reached through a link from outside: the prefix that really holds it.
    std::unique_ptr<char, decltype(&free)> real(realpath(path.constData(), nullptr), &free);
    if (real && path != real.get())
        return nearestPrefix(real.get());
    return std::nullopt;
}

std::optional<QString> driveMissingReason(QChar letter)
{
    const QByteArray prefix = winePrefix();
    const QString upper = QString(letter.toUpper()) + u':';
    const QString advice = QStringLiteral("set WINEPREFIX to the prefix that holds drive %1").arg(upper);
    const QString shown = decodeFileName(prefix);
    if (!isDirectory(prefix))
        return QStringLiteral("No Wine prefix at \"%1\": %2").arg(shown, advice);
    const std::optional<QByteArray> devices = dosDevicesOf(prefix);
    if (!devices)
        return QStringLiteral("The Wine prefix \"%1\" has no drive links (no folder \"dosdevices\"): %2").arg(shown, advice);
    const char16_t code = letter.toUpper().unicode();
    if (code < u'A' || code > u'Z' || !driveOf(char(code), devices))
        return QStringLiteral("The Wine prefix \"%1\" has no drive %2 (no link \"dosdevices/%3\"): %4")
            .arg(shown, upper, upper.toLower(), advice);
    return std::nullopt;
}

std::optional<QByteArray> hostPathOf(const QString& windowsPath, int* lookupError)
{
    int unlistable = 0;
    if (windowsPath.size() < 2 || windowsPath[1] != u':' || windowsPath.contains(QChar(0)))
        return std::nullopt;
    const char16_t letter = windowsPath[0].toUpper().unicode();
    if (letter < u'A' || letter > u'Z')
        return std::nullopt;
    // "C:name" is relative to a current directory of the drive, which we do not keep.
    if (windowsPath.size() > 2 && !isSeparator(windowsPath[2]))
        return std::nullopt;
    std::optional<Drive> drive = driveOf(char(letter), dosDevicesOf(winePrefix()));
    if (!drive)
        return std::nullopt;

    QByteArrayList parts;
    std::vector<bool> found; // per part: an entry of that name exists
    for (const QString& name : componentsOf(QStringView(windowsPath).mid(2))) {
        if (name == u".")
            continue;
        if (name == u"..") { // never above the drive's root
            if (!parts.isEmpty()) {
                parts.removeLast();
                found.pop_back();
            }
            continue;
        }
        QByteArray bytes = encodeFileName(name);
        bool present = false;
        if (found.empty() || found.back()) {
            const QByteArray directory = joined(drive->linkPath, parts);
            if (exists(joined(directory, {bytes}))) {
                present = true;
            } else if (auto match = entryIgnoringCase(directory, name, unlistable)) {
                bytes = *match;
                present = true;
            }
        }
        parts.append(bytes);
        found.push_back(present);
    }
    if (lookupError)
        *lookupError = unlistable;
    return joined(drive->linkPath, parts);
}

std::optional<QString> windowsPathOf(const QByteArray& hostPath)
{
    if (hostPath.isEmpty() || hostPath.contains('\0'))
        return std::nullopt;
    const QByteArray path = normalized(absolute(hostPath));

    // Drives by the directory their link leads to, not by the link's text: a path that
    // reaches drive_c through another link, or a prefix reached through one, still
    // finds its drive. The first letter wins where two drives share a root.
    const std::optional<QByteArray> devices = dosDevicesOf(prefixContaining(path).value_or(winePrefix()));
    std::vector<std::pair<char, Identity>> roots;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (const std::optional<Drive> drive = driveOf(letter, devices))
            if (const std::optional<Identity> root = directoryIdentity(drive->linkPath))
                roots.emplace_back(letter, *root);

    // The nearest ancestor (or the path itself) that is a drive's root gives the drive;
    // the rest of the path keeps its own names, whether or not it exists.
    for (qsizetype end = path.size();; end = std::max<qsizetype>(path.lastIndexOf('/', end - 1), 1)) {
        if (const std::optional<Identity> directory = directoryIdentity(path.left(end))) {
            for (const auto& [letter, root] : roots) {
                if (root != *directory)
                    continue;
                QStringList names;
                for (const QByteArray& part : path.mid(end).split('/'))
                    if (!part.isEmpty())
                        names.append(decodeFileName(part));
                return QString(QChar(letter)) + QStringLiteral(":\\") + names.join(u'\\');
            }
        }
        if (end == 1)
            return std::nullopt; // the root reached, and it is no drive's
    }
}

} // namespace files
