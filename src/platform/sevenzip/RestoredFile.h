#pragma once
// Files that extracted items become: each written as a temporary in its target directory
// (a ReplacementFile) and put in its place only when complete, with the stored time and
// mode. A file it replaces is never lost: it is first kept beside it under a name of its
// own.
#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <sys/types.h>

namespace sevenzip {

class ReplacementFile;

// A directory restored files go into, held open: what is checked is what is written to.
class RestoreDirectory {
public:
    // Opens base (links followed: the user's own path), then each of below without
    // following a link, creating what is missing, so that nothing below base can lead
    // outside it. Exception "Cannot create directory "<displayPath>". <system message>".
    // namedTemporaries: its files are written through named hidden temporaries even
    // where the file system offers unnamed ones (a test's choice).
    RestoreDirectory(const QByteArray& base, const QByteArrayList& below, const QString& displayPath,
                     bool namedTemporaries = false);
    ~RestoreDirectory();
    RestoreDirectory(const RestoreDirectory&) = delete;
    RestoreDirectory& operator=(const RestoreDirectory&) = delete;

    int fd() const { return fFd; }
    const QString& displayPath() const { return fDisplayPath; }
    // Whether an entry of that name is there (of any kind, a link not followed).
    bool has(const QByteArray& name) const;
    // True the first time only: temporaries left by writers that are gone are looked
    // for once per directory, not once per file.
    bool firstTemporary() { return !std::exchange(fTemporaryMade, true); }
    bool namedTemporaries() const { return fNamedTemporaries; }
    // Puts what was written into the directory's file system on the disk. errno, or 0.
    int flush() const;
    // A path to name in this very directory, whatever has been renamed or linked since
    // it was opened (through /proc where there is one).
    QByteArray pathOf(const QByteArray& name) const;

private:
    int fFd = -1;
    QByteArray fPath;      // the path opened, for systems without /proc
    QString fDisplayPath;
    bool fTemporaryMade = false;
    bool fNamedTemporaries = false;
};

// What happens to a file already at the target's name.
enum class ExistingFile {
    Keep,    // the item is not restored ("File exists")
    SetAside // kept beside it as "<name>.<yyyyMMdd-HHmmss>[-n].replaced", then replaced
};

class RestoredFile {
public:
    // Creates the temporary. With ExistingFile::Keep, a file already at the name ends it
    // here, before any data. Exception "Cannot create file "<displayPath>". <system message>".
    RestoredFile(RestoreDirectory& directory, const QByteArray& name, const QString& displayPath,
                 ExistingFile existing);
    ~RestoredFile(); // unless committed, nothing of it stays

    int fd() const;

    // Gives the written data its modification time (FILETIME, 0: none stored) and mode,
    // sets an existing file aside, and renames the data into place. Nothing is flushed:
    // the restore flushes each directory once at its end (RestoreDirectory::flush). Running as root, the
    // file belongs to the owner of the file it replaces, or of its directory. The name
    // the replaced file now has, if there was one.
    std::optional<QByteArray> commit(uint64_t lastWriteTime, mode_t mode, const QDateTime& now);

private:
    QByteArray setAside(const QDateTime& now, bool& linked);

    const RestoreDirectory& fDirectory;
    QByteArray fName;
    QString fDisplayPath;
    ExistingFile fExisting;
    std::unique_ptr<ReplacementFile> fFile;
};

// The permission bits an item is restored with: the mode stored with its attributes,
// or 0666 less the umask where none was stored; no write bits when it is read-only.
mode_t RestoredMode(uint32_t attributes, bool hasAttributes, mode_t umask);
// The process's file creation mask.
mode_t ProcessUmask();

} // namespace sevenzip
