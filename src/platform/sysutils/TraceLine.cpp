// The program's one-line reports on standard error.
#include "platform/sysutils/TraceLine.h"
#include "platform/sysutils/SysUtils.h"

#include <QFile>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// systemd sets JOURNAL_STREAM to "<device>:<inode>" of the stream it connects a unit's
// output to. A child whose stderr was redirected elsewhere (a file, a pipe) inherits the
// variable, so only the stream itself counts.
bool stderrIsJournal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    if (colon <= 0)
        return false;
    bool deviceRead = false;
    bool inodeRead = false;
    const qulonglong device = stream.left(colon).toULongLong(&deviceRead);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&inodeRead);
    struct stat status {};
    return deviceRead && inodeRead && ::fstat(STDERR_FILENO, &status) == 0 && status.st_dev == device
        && status.st_ino == inode;
}

// The syslog priority the journal files the line under (sd-daemon's prefixes).
QByteArray priorityPrefix(const QString& kind)
{
    if (kind == QStringLiteral("error"))
        return QByteArrayLiteral("<3>");
    if (kind == QStringLiteral("warning"))
        return QByteArrayLiteral("<4>");
    return QByteArrayLiteral("<6>");
}

} // namespace

void WriteTraceLine(const QString& kind, const QString& text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    const QString program = QFile::decodeName(host::ExtractFileName(host::ProgramPath()));
    QByteArray bytes = (program + QStringLiteral(": ") + kind + QStringLiteral(": ") + line + u'\n').toUtf8();
    if (stderrIsJournal())
        bytes.prepend(priorityPrefix(kind));
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
