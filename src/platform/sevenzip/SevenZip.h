#pragma once
// The archive writer over the 7-Zip engine library "7z.so": collects files by
// directory and mask into a batch and saves the batch as one archive.
#include "platform/sevenzip/BatchItem.h"
#include "platform/sevenzip/SaveHooks.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct GUID; // an engine class identifier, platform/sevenzip/engine/Guid.h

// The 7z format.
extern const GUID CLSID_CFormat7z;

class I7zOutArchive {
public:
    virtual ~I7zOutArchive() = default;

    // Lists directory at once and appends an item for every regular file matching one
    // of masks (split at ";" and blanks, double quotes enclosing one mask), stored
    // under folder. A missing directory adds nothing; one that is there but cannot be
    // listed (permission, I/O error, a link loop) raises an error naming it. With recurse,
    // subdirectories follow, their files stored under folder + "\" + subdirectory.
    virtual void AddMatchingFiles(const QString& directory, const QString& folder, const QString& masks,
                                  bool recurse) = 0;

    // Writes the batch as one archive at fileName (Windows form), replacing a file of
    // that name only when the archive is complete, flushed to the disk and read back
    // whole from there: every item present with the size read of its source, every CRC
    // matching. On failure an earlier file stays. Each source is read up to the size it
    // had when opened. A source that cannot be read, or an archive that cannot be
    // written (a full disk, the file size limit), is named in a stderr line before the
    // error is raised.
    virtual void SaveArchive(const QString& fileName) = 0;

    // The sources (Windows form) that changed while the last save read them (size,
    // modification or change time differing between opening and the end of reading),
    // each once, in batch order: their copies in the archive may be inconsistent.
    virtual QStringList SourcesChangedWhileRead() const = 0;

    // Empty when the last save's archive is safely on the disk; else the system's text
    // for why its directory could not be flushed after the rename: the archive is in
    // place, but its name may not survive a power cut.
    virtual QString DirectoryNotFlushed() const = 0;

    virtual const std::vector<BatchItem>& Batch() const = 0;
};

// A writer for the format with an empty batch, over "7z.so" from the program's own
// directory, else from the dynamic loader's search. The last reference frees the batch
// and unloads the library. hooks: a test's or the benchmark's, called by every save.
std::shared_ptr<I7zOutArchive> CreateArchiveWriter(const GUID& formatClassId, sevenzip::SaveHooks hooks = {});

// The same over the library at libraryPath; errors name it by its file name.
std::shared_ptr<I7zOutArchive> CreateArchiveWriterFromLibrary(const GUID& formatClassId,
                                                              const QByteArray& libraryPath,
                                                              sevenzip::SaveHooks hooks = {});
