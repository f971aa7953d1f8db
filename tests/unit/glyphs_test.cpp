// The kind-button glyphs: 24 bitmap resources (header, 256-colour palette, 32 x 32 pixels
// of one byte, bottom-up, no file header), compiled in and kept in the repository as the
// generator in tools/ draws them.
#include "support/ArchiveTestKit.h"
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdlib>

namespace {

const char* const kGlyphNames[] = {
    "EINCLUIR2",   "EALTERAR2",  "ECANCELAR2", "EGRAVAR2",          "EEXCLUIR2",           "EPRIMEIRO2",
    "EANTERIOR2",  "EPROXIMO2",  "EULTIMO2",   "EPESQUISAR2",       "EATUALIZAR2",         "EFECHAR2",
    "EVOLTAR2",    "ECONFIRMA2", "ESAIR2",     "EIMPRIMIR2",        "EVISUALIZA2",         "EPREVIEW2",
    "EGRAFICO2",   "ECONFIG_IMPRESSORA2",      "ECALCULADORA2",     "ECALC_FITA2",         "ECD2",
    "ENOVO2",
};

constexpr qsizetype kHeaderSize = 40;
constexpr qsizetype kPaletteBytes = 256 * 4;
constexpr qsizetype kPixelBytes = 32 * 32;
constexpr qsizetype kResourceSize = kHeaderSize + kPaletteBytes + kPixelBytes; // 2088

QString sourceDir()
{
    const char* dir = std::getenv("BACKUP_SOURCE_DIR");
    return dir ? QString::fromLocal8Bit(dir) : QString();
}

QString glyphDir() { return sourceDir() + "/resources/glyphs"; }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray compiledIn(const QString& name) { return readAll(":/glyphs/" + name + ".bmp"); }
QByteArray onDisk(const QString& name) { return readAll(glyphDir() + "/" + name + ".bmp"); }

// The little-endian number at that offset, read through a stream: no pointer arithmetic
// for the compiler to suspect past the end of an empty array.
template <class T> T field(const QByteArray& d, int at)
{
    QDataStream in(d);
    in.setByteOrder(QDataStream::LittleEndian);
    in.skipRawData(at);
    T value{};
    in >> value;
    return value;
}
quint32 u32(const QByteArray& d, int at) { return field<quint32>(d, at); }
qint32 i32(const QByteArray& d, int at) { return field<qint32>(d, at); }
quint16 u16(const QByteArray& d, int at) { return field<quint16>(d, at); }

// A BMP reader wants the 14-byte file header a module's bitmap resource goes without.
QImage decode(const QByteArray& resource)
{
    QByteArray file("BM");
    quint32 fields[3] = {qToLittleEndian(quint32(14 + resource.size())), 0,
                         qToLittleEndian(quint32(14 + kHeaderSize + kPaletteBytes))};
    file.append(reinterpret_cast<const char*>(fields), sizeof fields);
    file.append(resource);
    return QImage::fromData(file, "BMP");
}

class GlyphFile : public ::testing::TestWithParam<const char*> {};

TEST_P(GlyphFile, IsCompiledInAndTheSameAsTheCommittedFile)
{
    const QByteArray resource = compiledIn(GetParam());
    ASSERT_FALSE(resource.isEmpty()) << ":/glyphs/" << GetParam() << ".bmp is not among the program's resources";
    const QByteArray file = onDisk(GetParam());
    ASSERT_FALSE(file.isEmpty()) << "missing on disk under " << qPrintable(glyphDir());
    EXPECT_EQ(resource, file);
}

TEST_P(GlyphFile, HasTheBitmapResourceLayout)
{
    const QByteArray d = compiledIn(GetParam());
    ASSERT_EQ(d.size(), kResourceSize);
    const struct {
        const char* field;
        qint64 actual, expected;
    } fields[] = {
        {"biSize", u32(d, 0), kHeaderSize},
        {"biWidth", i32(d, 4), 32},
        {"biHeight (positive: rows bottom-up)", i32(d, 8), 32},
        {"biPlanes", u16(d, 12), 1},
        {"biBitCount", u16(d, 14), 8},
        {"biCompression (BI_RGB)", u32(d, 16), 0},
        {"biSizeImage", u32(d, 20), kPixelBytes},
    };
    for (const auto& f : fields)
        EXPECT_EQ(f.actual, f.expected) << f.field;
    const quint32 colours = u32(d, 32);
    EXPECT_TRUE(colours == 256 || colours == 0) << "biClrUsed " << colours << ": the palette must have 256 entries";
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(d[kHeaderSize + 4 * i + 3], 0) << "reserved byte of palette entry " << i;
}

TEST_P(GlyphFile, DecodesToOneWhiteBackedPicture)
{
    const QImage image = decode(compiledIn(GetParam()));
    ASSERT_FALSE(image.isNull());
    // One image, not a strip of glyph states: the button counts width / height of them.
    EXPECT_EQ(image.size(), QSize(32, 32));
    for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
        EXPECT_EQ(image.pixel(corner) & 0xFFFFFFu, 0xFFFFFFu) << "corner " << corner.x() << "," << corner.y();
    int drawn = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            drawn += (image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
    EXPECT_GT(drawn, 32 * 32 / 5) << "hardly anything drawn";
}

// Rows are stored bottom-up: the last pixel row of the file is the top of the picture.
TEST_P(GlyphFile, StoresRowsBottomUp)
{
    const QByteArray d = compiledIn(GetParam());
    ASSERT_EQ(d.size(), kResourceSize);
    const QImage image = decode(d).convertToFormat(QImage::Format_RGB32);
    auto paletteColour = [&](int index) {
        const uchar* q = reinterpret_cast<const uchar*>(d.constData()) + kHeaderSize + 4 * index;
        return qRgb(q[2], q[1], q[0]);
    };
    for (int fileRow : {0, 15, 31})
        for (int x = 0; x < 32; ++x) {
            const int index = uchar(d[kHeaderSize + kPaletteBytes + fileRow * 32 + x]);
            ASSERT_EQ(image.pixel(x, 31 - fileRow), paletteColour(index)) << "file row " << fileRow << ", x " << x;
        }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, GlyphFile, ::testing::ValuesIn(kGlyphNames),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(GlyphSet, HoldsExactlyTheKindGlyphs)
{
    QSet<QString> expected;
    for (const char* name : kGlyphNames)
        expected.insert(QString::fromLatin1(name) + ".bmp");
    QSet<QString> compiled, committed;
    for (const QString& f : QDir(":/glyphs").entryList(QDir::Files))
        compiled.insert(f);
    for (const QString& f : QDir(glyphDir()).entryList(QDir::Files))
        committed.insert(f);
    EXPECT_EQ(compiled, expected);
    EXPECT_EQ(committed, expected);
}

TEST(GlyphSet, PreviewIsThePrinterByteForByteAndEveryOtherPictureDiffers)
{
    EXPECT_EQ(compiledIn("EPREVIEW2"), compiledIn("EIMPRIMIR2"));
    QSet<QByteArray> seen;
    for (const char* name : kGlyphNames) {
        if (QByteArrayView(name) == "EPREVIEW2")
            continue;
        const QByteArray d = compiledIn(name);
        EXPECT_FALSE(seen.contains(d)) << name << " repeats another glyph";
        seen.insert(d);
    }
}

// The committed bitmaps are exactly what the generator draws, so they can be reviewed
// as code and redrawn at will.
TEST(GlyphSet, GeneratorReproducesTheCommittedFiles)
{
    // Built before this test by the build; a missing tool is a failure, not a skip.
    const QString tool = QString::fromLocal8Bit(testkit::programsDirectory()) + "/make_glyphs";
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const testkit::ProcessResult run = testkit::runProgram(tool, {out.path()}, 120000);
    ASSERT_TRUE(run.succeeded()) << run.describe().toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), qsizetype(std::size(kGlyphNames)));
    for (const char* name : kGlyphNames)
        EXPECT_EQ(readAll(out.path() + "/" + name + ".bmp"), onDisk(name))
            << name << " differs from what make_glyphs draws: run scripts/make-glyphs";
}

} // namespace
