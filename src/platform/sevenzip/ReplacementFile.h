#pragma once
// A new version of a file, written beside it under a temporary name and put in its
// place only when complete, so that a failed write never takes the place of a good
// file. The temporary file is readable and writable by its owner only.
#include <QByteArray>
#include <QString>

namespace sevenzip {

class ReplacementFile {
public:
    // Creates the temporary file in hostTarget's directory. Errors read
    // "Cannot create file "<displayPath>". <system message>".
    ReplacementFile(const QByteArray& hostTarget, const QString& displayPath);
    ~ReplacementFile(); // unless committed, closes and removes the temporary file

    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    int fd() const { return fFd; }

    // Flushes the contents to disk and renames the temporary file over the target.
    void commit();

private:
    QByteArray fTarget;
    QString fDisplayPath;
    QByteArray fTemporaryPath;
    int fFd = -1;
    bool fCommitted = false;
};

// "Cannot create file "<displayPath>". <system message for error>"
[[noreturn]] void raiseCannotCreateFile(const QString& displayPath, int error);

} // namespace sevenzip
