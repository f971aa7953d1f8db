// Bitmaps among the program's own resources.
#include "platform/vcl/Resources.h"
#include <QDir>
#include <QFile>
#include <QtEndian>

// Put a file header in front so that Qt's BMP reader takes the DIB.
QImage BitmapFromDib(const QByteArray& dib)
{
    // Data that already begins with "BM" is a whole bitmap file and is read unchanged.
    if (dib.startsWith("BM"))
        return QImage::fromData(dib, "BMP");
    constexpr int fileHeaderSize = 14;
    // At least 40 bytes are needed, because the fields read below end at offset 36.
    if (dib.size() < 40)
        return QImage();
    const auto* bytes = reinterpret_cast<const uchar*>(dib.constData());
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes);
    const quint16 bitCount = qFromLittleEndian<quint16>(bytes + 14);
    const quint32 compression = qFromLittleEndian<quint32>(bytes + 16);
    quint32 colours = qFromLittleEndian<quint32>(bytes + 32);
    // A zero colour count with 8 bits or fewer means a full table. For example, 4 bits gives 16
    // entries, which is 64 bytes.
    if (colours == 0 && bitCount <= 8)
        colours = 1u << bitCount;
    quint32 masks = 0;
    if (headerSize == 40 && compression == 3) // BI_BITFIELDS: three masks follow the header
        masks = 12;
    // An 8-bit DIB with a 40-byte header and 256 colours gives an offset of 14+40+0+1024 = 1078.
    const quint32 pixelOffset = fileHeaderSize + headerSize + masks + colours * 4;
    if (headerSize < 12 || pixelOffset > quint32(fileHeaderSize + dib.size()))
        return QImage();

    QByteArray file(fileHeaderSize, '\0');
    auto* header = reinterpret_cast<uchar*>(file.data());
    header[0] = 'B';
    header[1] = 'M';
    qToLittleEndian<quint32>(quint32(fileHeaderSize + dib.size()), header + 2);
    qToLittleEndian<quint32>(pixelOffset, header + 10);
    return QImage::fromData(file + dib, "BMP");
}

QImage LoadBitmap(const QString& name)
{
    if (name.isEmpty())
        return QImage();
    // The match ignores case by upper-casing both sides, and the directory is scanned in full.
    const QString wanted = name.toUpper() + QStringLiteral(".BMP");
    const QDir glyphs(QStringLiteral(":/glyphs"));
    for (const QString& entry : glyphs.entryList(QDir::Files)) {
        if (entry.toUpper() != wanted)
            continue;
        QFile file(glyphs.filePath(entry));
        if (!file.open(QIODevice::ReadOnly))
            return QImage();
        return BitmapFromDib(file.readAll());
    }
    return QImage();
}
