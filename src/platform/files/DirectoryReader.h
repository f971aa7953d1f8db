#pragma once
// A directory's entries in the order the file system lists them, "." and ".." left out.
#include <QByteArray>
#include <dirent.h>
#include <optional>

namespace files {

class DirectoryReader {
public:
    explicit DirectoryReader(const QByteArray& path) : fDir(opendir(path.constData())) {}
    ~DirectoryReader()
    {
        if (fDir)
            closedir(fDir);
    }
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    bool isOpen() const { return fDir != nullptr; }
    int fd() const { return dirfd(fDir); }

    std::optional<QByteArray> next()
    {
        while (fDir) {
            const dirent* entry = readdir(fDir);
            if (!entry)
                return std::nullopt;
            QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                return name;
        }
        return std::nullopt;
    }

private:
    DIR* fDir;
};

} // namespace files
