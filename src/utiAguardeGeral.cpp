#include "utiAguardeGeral.h"

#include "platform/vcl/Application.h"
#include "platform/version/ElfVersion.h"

#include <QCoreApplication>

QString GetFileVersionText(const QString& fileName)
{
    const auto version = version::readFileVersion(fileName);
    if (!version)
        return QString();
    const auto& v = *version;
    return QString::asprintf("%d.%d.%d.%d", int(v[0]), int(v[1]), int(v[2]), int(v[3]));
}

QString GetExeVersionText()
{
    return GetFileVersionText(Application ? Application->ExeName() : QCoreApplication::applicationFilePath());
}
