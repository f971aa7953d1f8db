#include "platform/sevenzip/BatchItem.h"
#include "platform/files/WinPath.h"
#include "platform/sysutils/SysUtils.h"

QByteArray BatchItem::hostPath() const
{
    return hostDirectory + files::encodeFileName(name);
}

QString BatchItem::archivePath() const
{
    return archiveFolder.isEmpty() ? name : IncludeTrailingPathDelimiter(archiveFolder) + name;
}
