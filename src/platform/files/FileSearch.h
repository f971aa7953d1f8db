#pragma once
// Directory listing by mask, the stand-in for the Windows file search.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <ctime>
#include <vector>

namespace files {

// Windows attribute bits as the engine stores them on Linux.
constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr uint32_t FILE_ATTRIBUTE_UNIX_EXTENSION = 0x8000; // st_mode in the high 16 bits

struct FoundFile {
    QString name;          // decoded as decodeFileName does
    QByteArray hostPath;   // what to open: the real bytes on disk
    uint32_t attributes = 0;
    uint64_t creationTime = 0;   // FILETIME: 100 ns since 1601-01-01 UTC
    uint64_t lastWriteTime = 0;  // FILETIME
    uint64_t size = 0;
    bool isDirectory = false;
    bool isRegularFile = false;  // a regular file, or a link that resolves to one
};

// "*" any run, "?" one character, letters regardless of case (Unicode case folding).
// "*.*" is every name, with or without a dot, as in the Windows file search.
bool matchesMask(const QString& name, const QString& mask);

// What a search found, and why the directory could not be listed where it could not.
struct DirectoryListing {
    std::vector<FoundFile> files;
    // errno of a directory that is there but could not be listed (EACCES, EIO, ELOOP,
    // ...), also partway; 0 when it was listed, or is missing (ENOENT, ENOTDIR: a
    // missing directory, like no match, is no error).
    int error = 0;
};

// Entries of the Windows-form directory whose names match mask, in the order the
// file system lists them ("." and ".." never). Links are followed: the data is the
// target's, or the link's own where the target is missing; an entry whose status
// cannot be read at all is left out.
DirectoryListing findFiles(const QString& windowsDirectory, const QString& mask);
// The same in a directory already found on the host (a subdirectory's hostPath): its
// name is not looked up again, so a "\" in it stays part of the name.
DirectoryListing findFilesIn(const QByteArray& hostDirectory, const QString& mask);

// FILETIME of a Unix time.
uint64_t fileTimeOf(int64_t seconds, uint32_t nanoseconds);
// The Unix time of a FILETIME, nanoseconds always 0 to 999,999,900 (before 1970 too).
timespec unixTimeOf(uint64_t fileTime);

} // namespace files
