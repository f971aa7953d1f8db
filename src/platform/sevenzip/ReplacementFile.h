#pragma once
// A new version of a file, written beside it as a temporary and put in its place only
// when complete, so that a failed write never takes the place of a good file. The
// temporary is readable and writable by its owner only.
//
// Where the file system allows, the temporary has no name (O_TMPFILE) until it is
// complete: a run that ends early, however it ends, leaves nothing behind. Elsewhere it
// is a hidden file in the target's directory, ".<target name>~<pid>~XXXXXX.tmp", locked
// (flock) while it is written and removed on SIGTERM, SIGHUP and SIGINT before the
// program ends as the signal would end it; one left by a writer that is gone (a SIGKILL,
// a crash) is removed by the next save of the same target.
//
// While it is written, SIGXFSZ is ignored (where it has its default action): a write
// beyond the file size limit fails with EFBIG instead of ending the program.
#include "platform/files/PathForms.h"
#include <QByteArray>
#include <QString>

namespace sevenzip {

struct TemporaryOptions {
    // false: temporaries of the target whose writers are gone are not looked for (a
    // restore, which makes thousands of files in one directory, looks for them once).
    bool removeStale = true;
    // A named hidden temporary even where the file system offers unnamed ones.
    bool namedOnly = false;
};

struct CommitMode {
    // false: a target that exists by then is left as it is, and the commit fails with
    // "File exists".
    bool replaceExisting = true;
    // false: the directory is not flushed after the rename; the caller flushes the file
    // system once for many files (a restore writes thousands).
    bool flush = true;
};

class ReplacementFile {
public:
    // Creates the temporary file in hostTarget's directory, first removing temporaries
    // of hostTarget there whose writers are gone (see TemporaryOptions). Errors read
    // "Cannot create file "<displayPath>". <system message>".
    ReplacementFile(const HostPath& hostTarget, const QString& displayPath, TemporaryOptions options = {});
    ~ReplacementFile(); // unless committed, closes and removes the temporary file

    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Open for reading and writing.
    int fd() const { return fFd; }

    // Flushes the contents to the disk and drops them from the page cache, so that
    // what is read through fd() next is what the disk holds.
    void flush();

    // Gives the temporary its name if it has none, renames it over the target (or, with
    // mode.replaceExisting false, only where no target exists), then flushes the
    // directory unless mode.flush is false. Returns 0, or the errno of a directory flush
    // that failed: the file is in place then, but the rename may not survive a power
    // cut. A saved archive calls flush() first.
    int putInPlace(CommitMode mode = {});

private:
    void createNamed();
    int renameNoReplace() const;
    void giveName();
    void armCleanup();
    void disarmCleanup();

    QByteArray fTarget;
    QByteArray fDirectory;
    QString fDisplayPath;
    QByteArray fTemporaryPath; // empty while the temporary has no name
    int fFd = -1;
    int fCleanupSlot = -1;
    bool fCommitted = false;
};

// "Cannot create file "<displayPath>". <system message for error>"
[[noreturn]] void raiseCannotCreateFile(const QString& displayPath, int error);

} // namespace sevenzip
