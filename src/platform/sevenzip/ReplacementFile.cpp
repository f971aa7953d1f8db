#include "platform/sevenzip/ReplacementFile.h"
#include "platform/files/SystemError.h"
#include "platform/vcl/SysUtils.h"
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace sevenzip {

namespace {

constexpr qsizetype kMaxNameStem = 200; // leaves room for the marks below within NAME_MAX
const QByteArray kSuffix = QByteArrayLiteral(".tmp");

QByteArray directoryOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// A hidden name ending in ".tmp", which the data masks listed in the same directory
// (*.dbf, *.xml and the like) do not match: a half-written archive is never collected.
QByteArray temporaryTemplateFor(const QByteArray& target)
{
    const QByteArray stem = target.mid(target.lastIndexOf('/') + 1).left(kMaxNameStem);
    return directoryOf(target) + "/." + stem + "-XXXXXX" + kSuffix;
}

} // namespace

ReplacementFile::ReplacementFile(const QByteArray& hostTarget, const QString& displayPath)
    : fTarget(hostTarget), fDisplayPath(displayPath), fTemporaryPath(temporaryTemplateFor(hostTarget))
{
    fFd = ::mkostemps(fTemporaryPath.data(), static_cast<int>(kSuffix.size()), O_CLOEXEC);
    if (fFd < 0)
        raiseCannotCreateFile(fDisplayPath, errno);
}

ReplacementFile::~ReplacementFile()
{
    if (fCommitted)
        return;
    if (fFd >= 0)
        ::close(fFd);
    ::unlink(fTemporaryPath.constData());
}

void ReplacementFile::commit()
{
    if (::fsync(fFd) != 0)
        raiseCannotCreateFile(fDisplayPath, errno);
    const int fd = std::exchange(fFd, -1);
    if (::close(fd) != 0)
        raiseCannotCreateFile(fDisplayPath, errno);
    if (::rename(fTemporaryPath.constData(), fTarget.constData()) != 0)
        raiseCannotCreateFile(fDisplayPath, errno);
    fCommitted = true;
    // The rename itself survives a crash only once the directory is on disk.
    const int directory = ::open(directoryOf(fTarget).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

void raiseCannotCreateFile(const QString& displayPath, int error)
{
    throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(displayPath, files::SysErrorMessage(error)));
}

} // namespace sevenzip
