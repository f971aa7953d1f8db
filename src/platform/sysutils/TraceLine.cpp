#include "platform/sysutils/TraceLine.h"
#include "platform/sysutils/SysUtils.h"

#include <QFile>
#include <cstdio>

void WriteTraceLine(const QString& kind, const QString& text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    const QString program = QFile::decodeName(host::ExtractFileName(host::ProgramPath()));
    const QByteArray bytes = (program + QStringLiteral(": ") + kind + QStringLiteral(": ") + line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
