// The paths of one file of the archive writer's batch.
#include "platform/sevenzip/BatchItem.h"
#include "platform/files/WinPath.h"
#include "platform/sysutils/SysUtils.h"
#include <QStringList>

HostPath BatchItem::hostPath() const
{
    return HostPath(hostDirectory.bytes() + files::encodeFileName(name));
}

QString BatchItem::archivePath() const
{
    return archiveFolder.isEmpty() ? name : IncludeTrailingPathDelimiter(archiveFolder) + name;
}

// "/" is the engine's separator; a "\" inside the name stays a character of the name.
QString BatchItem::enginePath() const
{
    QStringList parts = archiveFolder.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    parts.append(name);
    return parts.join(QLatin1Char('/'));
}
