#pragma once
// A directory's entries in the order the file system lists them, "." and ".." left out.
#include <QByteArray>
#include <cerrno>
#include <dirent.h>
#include <optional>

namespace files {

class DirectoryReader {
public:
    explicit DirectoryReader(const QByteArray& path) : fDir(opendir(path.constData())), fError(fDir ? 0 : errno) {}
    ~DirectoryReader()
    {
        if (fDir)
            closedir(fDir);
    }
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    bool isOpen() const { return fDir != nullptr; }
    int fd() const { return dirfd(fDir); }
    // Why the directory could not be opened or read to its end (errno); 0 while it could.
    int error() const { return fError; }

    std::optional<QByteArray> next()
    {
        while (fDir) {
            errno = 0; // readdir leaves it alone at the end, and sets it on a failure
            const dirent* entry = readdir(fDir);
            if (!entry) {
                if (errno != 0)
                    fError = errno;
                return std::nullopt;
            }
            QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                return name;
        }
        return std::nullopt;
    }

private:
    DIR* fDir;
    int fError;
};

} // namespace files
