// Directory listing by mask, the stand-in for the Windows file search.
#include "platform/files/FileSearch.h"

#include "platform/files/DirectoryReader.h"
#include "platform/files/WinPath.h"
#include "platform/sysutils/SysUtils.h"

#include <QList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace files {

namespace {

// Case folding, not upper or lower case, so that e.g. "ß"/"ẞ" and "ς"/"σ" meet.
QList<uint> foldedCodePoints(const QString& text)
{
    return text.toCaseFolded().toUcs4();
}

// As the Windows file search reads a mask: "*.*" is every name, with or without a dot.
QList<uint> foldedMask(const QString& mask)
{
    return foldedCodePoints(mask == u"*.*" ? QStringLiteral("*") : mask);
}

bool globMatches(const QList<uint>& name, const QList<uint>& mask)
{
    // Greedy match with a single backtrack point: the last "*" seen.
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

// The status of a directory entry: of the link's target where it has one, else of
// the entry itself (a dangling or looping link).
bool statusOf(int directoryFd, const char* name, struct statx& status)
{
    const unsigned wanted = STATX_BASIC_STATS | STATX_BTIME;
    for (int follow : {0, AT_SYMLINK_NOFOLLOW})
        if (statx(directoryFd, name, follow | AT_NO_AUTOMOUNT, wanted, &status) == 0)
            return true;
    return false;
}

uint64_t fileTimeOfStamp(const statx_timestamp& time)
{
    return fileTimeOf(time.tv_sec, time.tv_nsec);
}

FoundFile foundFileOf(const QString& name, const QByteArray& hostPath, const struct statx& status)
{
    FoundFile file;
    file.name = name;
    file.hostPath = hostPath;
    const uint32_t mode = status.stx_mode;
    file.isDirectory = S_ISDIR(mode);
    file.isRegularFile = S_ISREG(mode);
    file.attributes = file.isDirectory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(mode & S_IWUSR))
        file.attributes |= FILE_ATTRIBUTE_READONLY;
    if (name.startsWith(u'.'))
        file.attributes |= FILE_ATTRIBUTE_HIDDEN;
    // With the mode in the high half, `7z x` on a Unix system restores the permissions.
    file.attributes |= FILE_ATTRIBUTE_UNIX_EXTENSION | (mode << 16);
    const statx_timestamp& birth = status.stx_btime;
    const bool hasBirth = (status.stx_mask & STATX_BTIME) && (birth.tv_sec != 0 || birth.tv_nsec != 0);
    file.creationTime = fileTimeOfStamp(hasBirth ? birth : status.stx_ctime);
    file.lastWriteTime = fileTimeOfStamp(status.stx_mtime);
    file.size = file.isRegularFile ? status.stx_size : 0;
    return file;
}

} // namespace

bool matchesMask(const QString& name, const QString& mask)
{
    return globMatches(foldedCodePoints(name), foldedMask(mask));
}

DirectoryListing findFiles(const QString& windowsDirectory, const QString& mask)
{
    int lookupError = 0;
    const std::optional<QByteArray> directory = hostPathOf(windowsDirectory, &lookupError);
    if (lookupError != 0)
        return DirectoryListing{{}, lookupError}; // it may be there under a name not looked up
    return directory ? findFilesIn(*directory, mask) : DirectoryListing{}; // a drive without a link
}

DirectoryListing findFilesIn(const QByteArray& hostDirectory, const QString& mask)
{
    DirectoryListing listing;
    const QList<uint> folded = foldedMask(mask); // once, not for every entry
    DirectoryReader reader(hostDirectory);
    const QByteArray prefix = host::IncludeTrailingPathDelimiter(hostDirectory);
    while (std::optional<QByteArray> entryName = reader.next()) {
        const QString name = decodeFileName(*entryName);
        if (!globMatches(foldedCodePoints(name), folded))
            continue;
        struct statx status;
        if (!statusOf(reader.fd(), entryName->constData(), status))
            continue; // nothing known of it, and it could not be opened either
        listing.files.push_back(foundFileOf(name, prefix + *entryName, status));
    }
    if (reader.error() != ENOENT && reader.error() != ENOTDIR)
        listing.error = reader.error();
    return listing;
}

namespace {
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr uint64_t kTicksPerSecond = 10'000'000;
} // namespace

uint64_t fileTimeOf(int64_t seconds, uint32_t nanoseconds)
{
    if (seconds < -kSecondsFrom1601To1970)
        return 0;
    const uint64_t since1601 = uint64_t(seconds) + uint64_t(kSecondsFrom1601To1970); // no signed overflow
    if (since1601 > (UINT64_MAX - kTicksPerSecond) / kTicksPerSecond)
        return UINT64_MAX;
    return since1601 * kTicksPerSecond + (nanoseconds % 1'000'000'000u) / 100;
}

timespec unixTimeOf(uint64_t fileTime)
{
    const int64_t units = int64_t(fileTime) - kSecondsFrom1601To1970 * int64_t(kTicksPerSecond);
    int64_t seconds = units / int64_t(kTicksPerSecond);
    int64_t rest = units % int64_t(kTicksPerSecond);
    if (rest < 0) {
        rest += int64_t(kTicksPerSecond);
        --seconds;
    }
    return timespec{time_t(seconds), long(rest * 100)};
}

} // namespace files
