#pragma once
// Bitmaps among the program's own resources (compiled in under ":/glyphs/").
#include <QImage>
#include <QString>

// The bitmap resource of that name (":/glyphs/<NAME>.bmp"), found regardless of case;
// a null image when the program holds none. Every call loads a new image.
QImage LoadBitmap(const QString& name);
