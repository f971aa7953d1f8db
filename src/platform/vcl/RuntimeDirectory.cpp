// Qt's runtime directory for a run whose environment names none.
#include "platform/vcl/RuntimeDirectory.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vcl {

namespace {

// Qt's test of a runtime directory: a directory itself (no link), ours, for us alone.
bool ownPrivateDirectory(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 07777) == 0700;
}

QByteArray userName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? size : 16384, '\0');
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found
        && found->pw_name && *found->pw_name)
        return QByteArray(found->pw_name);
    return QByteArray::number(qulonglong(::geteuid()));
}

} // namespace

TRuntimeDirectory::TRuntimeDirectory()
{
    if (!qgetenv("XDG_RUNTIME_DIR").isEmpty())
        return;
    const QByteArray temp = QFile::encodeName(QDir::tempPath());
    QByteArray path = temp + "/runtime-" + userName();
    if (!ownPrivateDirectory(path)) {
        ::mkdir(path.constData(), 0700); // whether or not it was made now, the test decides
        if (!ownPrivateDirectory(path)) {
            // Someone else's, a link, or open to others: not ours to use or change.
            QByteArray pattern = temp + "/backup-automatico-runtime-XXXXXX";
            if (!::mkdtemp(pattern.data()))
                return; // Qt falls back and says so itself
            path = pattern;
            fPrivate = true;
        }
    }
    fPath = path;
    qputenv("XDG_RUNTIME_DIR", fPath);
}

TRuntimeDirectory::~TRuntimeDirectory()
{
    if (fPath.isEmpty())
        return;
    qunsetenv("XDG_RUNTIME_DIR");
    if (fPrivate)
        QDir(QFile::decodeName(fPath)).removeRecursively();
}

} // namespace Vcl
