#pragma once
// Colours and fonts as forms and controls store them.
#include "platform/vcl/Classes.h"
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

namespace Vcl::Graphics {
Q_NAMESPACE

// A colour is $00BBGGRR, or a system colour (high byte $FF, low byte the system
// colour index) that follows the application palette. Other values than the named
// ones are stored as integers.
enum TColor : int {
    clBlack = 0x000000,
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clOlive = 0x008080,
    clNavy = 0x800000,
    clPurple = 0x800080,
    clTeal = 0x808000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clFuchsia = 0xFF00FF,
    clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF,
    clScrollBar = int(0xFF000000),
    clBackground = int(0xFF000001),
    clActiveCaption = int(0xFF000002),
    clInactiveCaption = int(0xFF000003),
    clMenu = int(0xFF000004),
    clWindow = int(0xFF000005),
    clWindowFrame = int(0xFF000006),
    clMenuText = int(0xFF000007),
    clWindowText = int(0xFF000008),
    clCaptionText = int(0xFF000009),
    clActiveBorder = int(0xFF00000A),
    clInactiveBorder = int(0xFF00000B),
    clAppWorkSpace = int(0xFF00000C),
    clHighlight = int(0xFF00000D),
    clHighlightText = int(0xFF00000E),
    clBtnFace = int(0xFF00000F),
    clBtnShadow = int(0xFF000010),
    clGrayText = int(0xFF000011),
    clBtnText = int(0xFF000012),
    clInactiveCaptionText = int(0xFF000013),
    clBtnHighlight = int(0xFF000014),
    cl3DDkShadow = int(0xFF000015),
    cl3DLight = int(0xFF000016),
    clInfoText = int(0xFF000017),
    clInfoBk = int(0xFF000018),
    clNone = 0x1FFFFFFF,
    clDefault = 0x20000000,
};
Q_ENUM_NS(TColor)

enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)

// The character sets a layout may name; only the name is kept.
enum TFontCharset { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, OEM_CHARSET = 255 };
Q_ENUM_NS(TFontCharset)

} // namespace Vcl::Graphics
Q_DECLARE_OPERATORS_FOR_FLAGS(Vcl::Graphics::TFontStyles)

using Vcl::Graphics::TColor;
using Vcl::Graphics::TFontCharset;
using Vcl::Graphics::TFontStyle;
using Vcl::Graphics::TFontStyles;
using enum Vcl::Graphics::TColor;
using enum Vcl::Graphics::TFontCharset;
using enum Vcl::Graphics::TFontStyle;

// Our users run Wine, whose free Tahoma fontconfig does not search: offer it to Qt
// (once; needs the QGuiApplication).
void RegisterWineFonts();

// The colour to paint with; system colours come from the application palette.
QColor ColorToQColor(TColor color);

// A control's font as it is stored: `Font.Charset`, `Font.Color`, `Font.Height`
// (negative: character height in pixels without internal leading), `Font.Name`,
// `Font.Style`. New fonts are Tahoma, height -11, clWindowText, no style.
class TFont : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(Vcl::Graphics::TFontCharset Charset READ Charset WRITE SetCharset)
    Q_PROPERTY(Vcl::Graphics::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Size READ Size WRITE SetSize STORED false) // points at 96 dpi
    Q_PROPERTY(Vcl::Graphics::TFontStyles Style READ Style WRITE SetStyle)
public:
    explicit TFont(QObject* owner = nullptr);

    TFontCharset Charset() const { return fCharset; }
    void SetCharset(TFontCharset value);
    TColor Color() const { return fColor; }
    void SetColor(TColor value);
    int Height() const { return fHeight; }
    void SetHeight(int value);
    QString Name() const { return fName; }
    void SetName(const QString& value);
    int Size() const;
    void SetSize(int points);
    TFontStyles Style() const { return fStyle; }
    void SetStyle(TFontStyles value);

    // Copies every value; runs OnChange once.
    void Assign(const TFont& source);
    bool Equals(const TFont& other) const;

    // The Qt font for these values (the family falls back to what fontconfig offers).
    QFont ToQFont() const;

private:
    TFontCharset fCharset = DEFAULT_CHARSET;
    TColor fColor = clWindowText;
    int fHeight = -11;
    QString fName = QStringLiteral("Tahoma");
    TFontStyles fStyle;
};
