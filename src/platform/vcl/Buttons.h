#pragma once
// The bitmap button: a push button that draws its glyph and caption itself.
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StoredLayout.h"
#include <QImage>
#include <QPushButton>
#include <QRect>

namespace Vcl::Buttons {
Q_NAMESPACE

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
Q_ENUM_NS(TButtonLayout)

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
Q_ENUM_NS(TBitBtnKind)

} // namespace Vcl::Buttons

using Vcl::Buttons::TBitBtnKind;
using Vcl::Buttons::TButtonLayout;
using enum Vcl::Buttons::TBitBtnKind;
using enum Vcl::Buttons::TButtonLayout;

// Where glyph and caption stand inside a button's client rectangle.
struct TButtonPlacement {
    QRect Glyph;   // empty size when there is no glyph
    QRect Caption; // the caption's text box; empty size when there is no caption
};

// Glyph and caption centred across the layout direction. Along it: margin -1
// centres the pair; a negative spacing means an even share: with margin -1 the
// room left by glyph and caption is cut into three equal gaps (before, between,
// after), with a margin >= 0 the room after margin and glyph is split around the
// caption. Without caption or without glyph the gap is 0.
TButtonPlacement CalcButtonLayout(const QRect& client, QSize glyphSize, QSize captionSize, TButtonLayout layout,
                                  int margin, int spacing);

class TBitBtn : public QPushButton, public TControl {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(Vcl::Controls::TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(Vcl::Controls::TAnchors Anchors READ Anchors WRITE SetAnchors)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
    Q_PROPERTY(QImage Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(Vcl::Buttons::TBitBtnKind Kind READ Kind)
    Q_PROPERTY(Vcl::Buttons::TButtonLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(bool ParentDoubleBuffered READ ParentDoubleBuffered WRITE SetParentDoubleBuffered)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool ParentShowHint READ ParentShowHint WRITE SetParentShowHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)
    Q_CLASSINFO("Default.Cancel", "False")
    Q_CLASSINFO("Default.Kind", "bkCustom")
    Q_CLASSINFO("Default.Layout", "blGlyphLeft")
    Q_CLASSINFO("Default.Margin", "-1")
    Q_CLASSINFO("Default.ModalResult", "0")
    Q_CLASSINFO("Default.NumGlyphs", "1")
    Q_CLASSINFO("Default.Spacing", "4")
    Q_CLASSINFO("Default.TabStop", "True")

public:
    // 75 x 25, no glyph, no caption, blGlyphLeft, Spacing 4, Margin -1, NumGlyphs 1.
    explicit TBitBtn(QWidget* parent = nullptr);

    // "&" marks the accelerator letter (Alt+letter clicks the button in its form),
    // "&&" is a literal "&".
    QString Caption() const { return fCaption; }
    void SetCaption(const QString& value);

    // The glyph bitmap: NumGlyphs images side by side (up, disabled, clicked, down);
    // the colour of its bottom-left pixel is transparent. A null image is no glyph.
    QImage Glyph() const { return fGlyph; }
    void SetGlyph(const QImage& value);
    int NumGlyphs() const { return fNumGlyphs; }
    void SetNumGlyphs(int value); // 1 to 4

    // Esc in the button's form clicks the (visible, enabled) cancel button.
    bool Cancel() const { return fCancel; }
    void SetCancel(bool value) { fCancel = value; }
    // Handed to the button's form when clicked (0: none).
    int ModalResult() const { return fModalResult; }
    void SetModalResult(int value) { fModalResult = value; }

    TBitBtnKind Kind() const { return bkCustom; } // this stand-in offers bkCustom only
    TButtonLayout Layout() const { return fLayout; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return fMargin; }
    void SetMargin(int value);
    int Spacing() const { return fSpacing; }
    void SetSpacing(int value);

    TNotifyEvent OnClick() const { return fOnClick; }
    void SetOnClick(const TNotifyEvent& handler) { fOnClick = handler; }

    // Sets the form's ModalResult, then runs OnClick; what Qt's clicked() also does.
    void Click();

    // Where glyph and caption stand now, in widget coordinates.
    TButtonPlacement Placement() const;
    // The size of one image of the glyph, and of the caption as drawn.
    QSize GlyphImageSize() const;
    QSize CaptionSize() const;

    bool DialogKey(const QKeyEvent& key) override;
    bool DialogChar(const QKeyEvent& key) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    QSize sizeHint() const override;

private:
    QPixmap glyphImage(int index) const;
    void handleClick();

    QString fCaption;
    QImage fGlyph;
    int fNumGlyphs = 1;
    bool fCancel = false;
    int fModalResult = 0;
    TButtonLayout fLayout = blGlyphLeft;
    int fMargin = -1;
    int fSpacing = 4;
    TNotifyEvent fOnClick;
};
VCL_REGISTER_CLASS(TBitBtn)
