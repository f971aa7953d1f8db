// One restore: the items chosen, the file each becomes, and how each ended.
#include "archives/RestoreRun.h"
#include "archives/Commands.h"
#include "platform/files/SystemError.h"
#include "platform/files/WinPath.h"

// One chosen item: where its file goes (directory, name as bytes, path shown to the user), the
// time and mode the file gets once it is committed, the file while the engine writes it, and Ended
// once it is either restored or refused. Ended lets finish and Finish handle each item only once.
struct TRestoreRun::Item {
    QString StoredPath;
    sevenzip::RestoreDirectory* Directory;
    QByteArray Name;
    QString DisplayPath;
    uint64_t LastWriteTime;
    mode_t Mode;
    std::unique_ptr<sevenzip::RestoredFile> File; // while the engine writes it
    bool Ended = false;
};

namespace {

// The directory's names below its drive's root as the backup finds them (exact name
// first, then regardless of case); as the plan spells them where the drive is not here.
QByteArrayList namesBelowDrive(const QString& windowsDirectory)
{
    // A directory without a drive, or with a "." or ".." component, throws here; directoryFor
    // passes the exception up and Add turns it into a refusal of the item.
    const std::optional<QStringList> spelled = ComponentsBelowDrive(windowsDirectory);
    if (!spelled)
        throw Exception(QStringLiteral("\"%1\" is not a directory on a drive").arg(windowsDirectory));
    // left(2) plus a backslash is the drive's root, e.g. "D:\" for "D:\data\lumo2". When both the
    // root and the directory resolve to host paths, the names come from the resolved path, so the
    // copy uses the spelling found on disk.
    const std::optional<QByteArray> root = files::hostPathOf(windowsDirectory.left(2) + u'\\');
    const std::optional<QByteArray> resolved = files::hostPathOf(windowsDirectory);
    QByteArrayList names;
    if (root && resolved) {
        // The prefix gets exactly one trailing '/', so a root that already ends in '/' is not
        // doubled. It also stops startsWith from matching a sibling whose name merely begins with
        // the root's name.
        const QByteArray rootPrefix = root->endsWith('/') ? *root : *root + '/';
        if (resolved->startsWith(rootPrefix)) {
            // Example: prefix "/r/", resolved "/r/Data/Lumo2" gives Data, Lumo2. Empty pieces from
            // doubled or trailing slashes are dropped.
            for (const QByteArray& name : resolved->mid(rootPrefix.size()).split('/'))
                if (!name.isEmpty())
                    names.append(name);
            return names;
        }
    }
    // When the drive or the directory does not resolve, or the directory is not under the root,
    // the plan's own spelling is used, encoded to bytes.
    for (const QString& name : *spelled)
        names.append(files::encodeFileName(name));
    return names;
}

} // namespace

TRestoreRun::TRestoreRun(const TRestoreDestination& destination)
    : fDestination(destination), fStarted(QDateTime::currentDateTime()), fUmask(sevenzip::ProcessUmask())
{
}

TRestoreRun::~TRestoreRun() = default;

// Creates at most one RestoreDirectory per Windows directory string and reuses it afterwards. The
// map compares keys exactly, so spellings that differ only in case get separate entries. Throws
// Exception when the directory cannot be placed. display receives the directory's shown path.
sevenzip::RestoreDirectory* TRestoreRun::directoryFor(const QString& windowsDirectory, QString& display)
{
    auto found = fDirectories.find(windowsDirectory);
    if (found == fDirectories.end()) {
        std::unique_ptr<sevenzip::RestoreDirectory> directory;
        // In place, the host directory itself is the target, with no components below it. For a
        // folder of copies, the target is under HostFolder: the drive letter, then the names below
        // the drive. Example: "d:\data\lumo2" becomes D/data/lumo2, shown as
        // DisplayFolder/D/data/lumo2.
        if (fDestination.InPlace) {
            const std::optional<QByteArray> host = files::hostPathOf(windowsDirectory);
            if (!host)
                throw Exception(QStringLiteral("The drive of \"%1\" has no link in the Wine prefix").arg(windowsDirectory));
            directory = std::make_unique<sevenzip::RestoreDirectory>(*host, QByteArrayList{}, windowsDirectory);
        } else {
            QByteArrayList below{QByteArray(1, char(windowsDirectory[0].toUpper().toLatin1()))};
            below.append(namesBelowDrive(windowsDirectory));
            QStringList shown{fDestination.DisplayFolder};
            for (const QByteArray& name : below)
                shown.append(files::decodeFileName(name));
            directory = std::make_unique<sevenzip::RestoreDirectory>(fDestination.HostFolder, below, shown.join(u'/'));
        }
        // The cache is filled only after construction succeeds, so a directory whose creation
        // threw is tried again for the next item that needs it.
        found = fDirectories.emplace(windowsDirectory, std::move(directory)).first;
    }
    display = found->second->displayPath();
    return found->second.get();
}

// Reports the item on stderr and counts it as not restored; this path is shared by Add, fail and
// directoryFor's errors.
void TRestoreRun::Refuse(const QString& storedPath, const QString& reason)
{
    ReportProblem(QStringLiteral("%1: not restored: %2").arg(storedPath, reason));
    ++fNotRestored;
}

// The checks run in order: the directory, then a second item for the same file, then an existing
// file. The first failing check refuses the item, and nothing of it is recorded.
void TRestoreRun::Add(const sevenzip::ArchiveEntry& entry, const TRestorePlace& place)
{
    QString directoryDisplay;
    sevenzip::RestoreDirectory* directory = nullptr;
    try {
        directory = directoryFor(place.Directory, directoryDisplay);
    } catch (const Exception& error) {
        Refuse(entry.path, error.Message);
        return;
    }
    const QByteArray name = files::encodeFileName(place.Name);
    // In place the path shown is in Windows form with a delimiter before the name; in a folder of
    // copies the parts are joined with '/'.
    const QString display = fDestination.InPlace ? IncludeTrailingPathDelimiter(directoryDisplay) + place.Name
                                                 : directoryDisplay + u'/' + place.Name;
    // Targets are matched by exact display path. The first item to claim a file keeps it, and each
    // later one is refused with the first item's stored path.
    if (const auto other = fTargets.constFind(display); other != fTargets.constEnd()) {
        Refuse(entry.path, QStringLiteral("the item %1 goes to the same file, %2").arg(*other, display));
        return;
    }
    // In place, or with Overwrite, an existing file is not refused here: open asks for it to be
    // set aside instead. Otherwise the refusal comes now, before any data is extracted.
    if (!fDestination.InPlace && !fDestination.Overwrite && directory->has(name)) {
        Refuse(entry.path, QStringLiteral("%1 is there already (--overwrite replaces it, keeping it aside)").arg(display));
        return;
    }
    // The target is claimed only after every check has passed, so a refused item never blocks a
    // later one.
    fTargets.insert(display, entry.path);
    // The mode comes from the stored attributes and the umask read once when the run was built.
    auto item = std::make_unique<Item>(Item{entry.path, directory, name, display, entry.lastWriteTime,
                                            sevenzip::RestoredMode(entry.attributes, entry.hasAttributes, fUmask),
                                            nullptr});
    fItems.emplace(entry.index, std::move(item));
}

// Ascending indices, because fItems is an ordered map.
std::vector<uint32_t> TRestoreRun::Indices() const
{
    std::vector<uint32_t> indices;
    for (const auto& [index, item] : fItems)
        indices.push_back(index);
    return indices;
}

// Must not throw, because it is called from the engine's callbacks. If reporting throws, the item
// is still counted as not restored. Resetting File drops the temporary file.
void TRestoreRun::fail(Item& item, const QString& reason) noexcept
{
    try {
        item.File.reset(); // the temporary goes with it
        item.Ended = true;
        Refuse(item.StoredPath, reason);
    } catch (...) {
        ++fNotRestored;
    }
}

// Gives the engine a descriptor to write the item's data into. It returns -1 for an index that was
// never chosen, or when the file cannot be created; in that case the item is failed and Ended, so
// finish ignores it.
int TRestoreRun::open(const sevenzip::ArchiveEntry& entry) noexcept
{
    const auto found = fItems.find(entry.index);
    if (found == fItems.end())
        return -1;
    Item& item = *found->second;
    try {
        // In place or with Overwrite, an existing file is kept aside; otherwise it is kept, and
        // Add has already refused such items.
        const sevenzip::ExistingFile existing = fDestination.InPlace || fDestination.Overwrite
                                                    ? sevenzip::ExistingFile::SetAside
                                                    : sevenzip::ExistingFile::Keep;
        item.File = std::make_unique<sevenzip::RestoredFile>(*item.Directory, item.Name, item.DisplayPath, existing);
        return item.File->fd();
    } catch (const Exception& error) {
        fail(item, error.Message);
    } catch (...) {
        fail(item, QStringLiteral("Cannot create file \"%1\"").arg(item.DisplayPath));
    }
    return -1;
}

// Unknown or already ended items are ignored. An engine failure, or an item with no open file, is
// refused, the latter with the reason "no data".
void TRestoreRun::finish(const sevenzip::ArchiveEntry& entry, const std::optional<QString>& failure) noexcept
{
    const auto found = fItems.find(entry.index);
    if (found == fItems.end() || found->second->Ended)
        return;
    Item& item = *found->second;
    if (failure || !item.File) {
        fail(item, failure.value_or(QStringLiteral("no data")));
        return;
    }
    try {
        // Commit puts the file in place. It returns the name the existing file was kept under when
        // one was set aside, and that name is printed with the result.
        const std::optional<QByteArray> aside = item.File->commit(item.LastWriteTime, item.Mode, fStarted);
        item.File.reset();
        item.Ended = true;
        ++fRestored;
        PrintLine(aside ? QStringLiteral("restored  %1  (the file there kept as %2)")
                              .arg(item.DisplayPath, files::decodeFileName(*aside))
                        : QStringLiteral("restored  %1").arg(item.DisplayPath));
    } catch (const Exception& error) {
        fail(item, error.Message);
    } catch (...) {
        fail(item, QStringLiteral("Cannot create file \"%1\"").arg(item.DisplayPath));
    }
}

// A run failure is reported even when every item came out sound. Every item not yet ended is
// refused. Only then, in place, is each directory flushed.
void TRestoreRun::Finish(const std::optional<QString>& runFailure)
{
    if (runFailure) {
        ReportProblem(*runFailure); // also when every item came out sound: the archive is damaged
        fRunFailed = true;
    }
    for (auto& [index, item] : fItems)
        if (!item->Ended)
            fail(*item, QStringLiteral("the archive gave no data for it"));
    // In place, the product's own files are replaced: they are on the disk when the command
    // ends, flushed once per directory rather than once per file (thousands of flushes
    // cost seconds). A folder of copies is left to the system's writeback, as any
    // extraction leaves it.
    if (!fDestination.InPlace)
        return;
    // A directory that fails to flush is reported, and the remaining directories are still
    // flushed.
    for (const auto& [windowsDirectory, directory] : fDirectories) {
        if (const int error = directory->flush(); error != 0) {
            ReportProblem(QStringLiteral("Cannot write the restored files of \"%1\" to the disk. %2")
                              .arg(directory->displayPath(), files::SysErrorMessage(error)));
            fFlushFailed = true;
        }
    }
}
