// Colours and fonts as forms and controls store them.
#include "platform/vcl/Graphics.h"
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <cmath>
#include <mutex>

namespace {

// Maps the low byte of a system colour to a role of the current application palette. The palette
// is read on every call, so a changed palette shows at once. Several indices share one role: 0x00,
// 0x0A and 0x10 all give Mid. Any index past 0x18 gives the window colour.
QColor systemColor(int index)
{
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 0x00: return palette.color(QPalette::Mid);                           // scroll bar
    case 0x01: return palette.color(QPalette::Dark);                          // desktop
    case 0x02: return palette.color(QPalette::Active, QPalette::Highlight);   // active caption
    case 0x03: return palette.color(QPalette::Inactive, QPalette::Highlight); // inactive caption
    case 0x04: return palette.color(QPalette::Window);                        // menu
    case 0x05: return palette.color(QPalette::Base);                          // window
    case 0x06: return palette.color(QPalette::Shadow);                        // window frame
    case 0x07: return palette.color(QPalette::WindowText);                    // menu text
    case 0x08: return palette.color(QPalette::WindowText);                    // window text
    case 0x09: return palette.color(QPalette::Active, QPalette::HighlightedText);
    case 0x0A: return palette.color(QPalette::Mid);
    case 0x0B: return palette.color(QPalette::Midlight);
    case 0x0C: return palette.color(QPalette::Dark);
    case 0x0D: return palette.color(QPalette::Highlight);
    case 0x0E: return palette.color(QPalette::HighlightedText);
    case 0x0F: return palette.color(QPalette::Button);     // button face
    case 0x10: return palette.color(QPalette::Mid);        // button shadow
    case 0x11: return palette.color(QPalette::Disabled, QPalette::WindowText);
    case 0x12: return palette.color(QPalette::ButtonText);
    case 0x13: return palette.color(QPalette::Inactive, QPalette::HighlightedText);
    case 0x14: return palette.color(QPalette::Light);      // button highlight
    case 0x15: return palette.color(QPalette::Shadow);
    case 0x16: return palette.color(QPalette::Midlight);
    case 0x17: return palette.color(QPalette::ToolTipText);
    case 0x18: return palette.color(QPalette::ToolTipBase);
    default: return palette.color(QPalette::Window);
    }
}

} // namespace

// The first call must come after the QGuiApplication exists. Returning early on a missing
// application still counts as the one run, so later calls register nothing.
void RegisterWineFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qGuiApp)
            return;
        // Only files that exist are offered. A missing file is skipped without a word, and the
        // font id that addApplicationFont returns is not checked.
        for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
            if (QFile::exists(QString::fromLatin1(file)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    });
}

// The special values are tested before the high byte. Neither clNone (0x1FFFFFFF) nor clDefault
// (0x20000000) has the high byte $FF. clDefault gives an invalid QColor, so callers can tell that
// no colour was chosen.
QColor ColorToQColor(TColor color)
{
    const quint32 value = static_cast<quint32>(color);
    if (color == clNone)
        return QColor(Qt::transparent);
    if (color == clDefault)
        return QColor();
    if ((value & 0xFF000000u) == 0xFF000000u)
        return systemColor(int(value & 0xFFu));
    // Any other value is $00BBGGRR and its top byte is ignored. For example, clOlive 0x008080
    // gives red 0x80, green 0x80 and blue 0.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TFont::TFont(QObject* owner) : TPersistent(owner) {}

// Like every setter here, this one calls Changed only when the value really differs, so writing
// the same value again sends no notification.
void TFont::SetCharset(TFontCharset value)
{
    if (fCharset != value) {
        fCharset = value;
        Changed();
    }
}

void TFont::SetColor(TColor value)
{
    if (fColor != value) {
        fColor = value;
        Changed();
    }
}

void TFont::SetHeight(int value)
{
    if (fHeight != value) {
        fHeight = value;
        Changed();
    }
}

void TFont::SetName(const QString& value)
{
    if (fName != value) {
        fName = value;
        Changed();
    }
}

// The conversion always assumes 96 dpi. The default height -11 gives -11*72/96 = -8.25, which
// rounds to -8 and is returned as 8 points. SetSize(8) gives 8*96/72 ≈ 10.67, rounded to 11 and
// stored as -11. A positive cell height yields a negative size.
int TFont::Size() const { return -int(std::lround(fHeight * 72.0 / 96.0)); }

void TFont::SetSize(int points) { SetHeight(-int(std::lround(points * 96.0 / 72.0))); }

void TFont::SetStyle(TFontStyles value)
{
    if (fStyle != value) {
        fStyle = value;
        Changed();
    }
}

// The fields are copied directly rather than through the setters, so Changed runs once and not
// once per field. Copying a font onto itself or onto an equal font raises no change.
void TFont::Assign(const TFont& source)
{
    if (&source == this || Equals(source))
        return;
    fCharset = source.fCharset;
    fColor = source.fColor;
    fHeight = source.fHeight;
    fName = source.fName;
    fStyle = source.fStyle;
    Changed();
}

bool TFont::Equals(const TFont& other) const
{
    return fCharset == other.fCharset && fColor == other.fColor && fHeight == other.fHeight && fName == other.fName
           && fStyle == other.fStyle;
}

QFont TFont::ToQFont() const
{
    // The fonts are registered first so that the family lookup below can find Tahoma.
    RegisterWineFonts();
    QFont font(fName);
    // A negative height is the character height; a positive one the cell height,
    // which we take as it stands.
    font.setPixelSize(std::max(1, std::abs(fHeight)));
    // Charset and Color have no part in the QFont; only family, size and style are carried over.
    font.setBold(fStyle.testFlag(fsBold));
    font.setItalic(fStyle.testFlag(fsItalic));
    font.setUnderline(fStyle.testFlag(fsUnderline));
    font.setStrikeOut(fStyle.testFlag(fsStrikeOut));
    return font;
}
