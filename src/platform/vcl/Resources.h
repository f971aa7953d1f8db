#pragma once
// Bitmaps among the program's own resources (compiled in under ":/glyphs/").
#include <QImage>
#include <QString>

// A bitmap resource is a DIB: a bitmap file's content without its 14-byte file
// header. Files with the header are taken as well. A null image when it is no bitmap.
QImage BitmapFromDib(const QByteArray& dib);

// The bitmap resource of that name (":/glyphs/<NAME>.bmp"), found regardless of case;
// a null image when the program holds none. Every call loads a new image.
QImage LoadBitmap(const QString& name);
