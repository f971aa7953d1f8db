#include "platform/vcl/Resources.h"
#include <QDir>
#include <QFile>

QImage LoadBitmap(const QString& name)
{
    const QString wanted = name.toUpper() + QStringLiteral(".BMP");
    const QDir glyphs(QStringLiteral(":/glyphs"));
    for (const QString& entry : glyphs.entryList(QDir::Files))
        if (entry.toUpper() == wanted)
            return QImage(glyphs.filePath(entry), "BMP");
    return QImage();
}
