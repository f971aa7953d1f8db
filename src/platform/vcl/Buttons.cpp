// The bitmap button, drawing its glyph and caption itself.
#include "platform/vcl/Buttons.h"
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

// The accelerator letter of a caption: the character after a single "&".
QChar mnemonicOf(const QString& caption)
{
    // Characters are scanned in pairs. A "&&" is skipped as a literal, so "Save && E&xit" yields
    // 'x'. A lone "&" at the end has no letter, and a null QChar is returned.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption[i + 1];
        ++i;
    }
    return {};
}

QString withoutMnemonic(const QString& caption)
{
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Each "&" that has a character after it is dropped and that character is kept, so "&&"
        // becomes "&" and "&Save" becomes "Save"; a "&" at the very end stays.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        plain += caption[i];
    }
    return plain;
}

} // namespace

TButtonPlacement CalcButtonLayout(const QRect& client, QSize glyphSize, QSize captionSize, TButtonLayout layout,
                                  int margin, int spacing)
{
    // For the left and right layouts, glyph and caption lie side by side and share the width; for
    // top and bottom they are stacked and share the height.
    const bool across = layout == blGlyphLeft || layout == blGlyphRight;
    const int room = across ? client.width() : client.height();
    const int crossRoom = across ? client.height() : client.width();
    const int glyph = across ? glyphSize.width() : glyphSize.height();
    const int caption = across ? captionSize.width() : captionSize.height();
    const int glyphCross = across ? glyphSize.height() : glyphSize.width();
    const int captionCross = across ? captionSize.height() : captionSize.width();

    // When either the glyph or the caption is missing, there is no gap between them.
    if (glyphSize.isEmpty() || captionSize.isEmpty())
        spacing = 0;
    if (margin == -1) {
        if (spacing < 0) {
            // An even share: the same gap before, between and after.
            margin = (room - glyph - caption) / 3;
            spacing = margin;
        } else {
            // The pair is centred, with an odd leftover pixel going to the leading side: room 75,
            // glyph 16, spacing 4, caption 30 gives (75-50+1)/2 = 13.
            margin = (room - (glyph + spacing + caption) + 1) / 2;
        }
    } else if (spacing < 0) {
        // Example: margin 2 in room 75 with glyph 16 and caption 30 gives spacing (75-2-16-30)/2 =
        // 13.
        spacing = (room - margin - glyph - caption) / 2;
    }

    int glyphAt = 0;
    int captionAt = 0;
    if (layout == blGlyphLeft || layout == blGlyphTop) {
        glyphAt = margin;
        captionAt = glyphAt + glyph + spacing;
    } else {
        // For right and bottom layouts, the margin is counted from the far edge, and the caption
        // stands before the glyph.
        glyphAt = room - margin - glyph;
        captionAt = glyphAt - spacing - caption;
    }
    // Across the layout each item is centred, rounding toward the far side: room 25 and glyph 16
    // give (25-16+1)/2 = 5.
    const int glyphCrossAt = (crossRoom - glyphCross + 1) / 2;
    const int captionCrossAt = (crossRoom - captionCross + 1) / 2;

    TButtonPlacement placement;
    if (across) {
        placement.Glyph = QRect(client.left() + glyphAt, client.top() + glyphCrossAt, glyph, glyphCross);
        placement.Caption = QRect(client.left() + captionAt, client.top() + captionCrossAt, caption, captionCross);
    } else {
        placement.Glyph = QRect(client.left() + glyphCrossAt, client.top() + glyphAt, glyphCross, glyph);
        placement.Caption = QRect(client.left() + captionCrossAt, client.top() + captionAt, captionCross, caption);
    }
    return placement;
}

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent), TControl(this)
{
    resize(75, 25);
    // With auto-default off, gaining focus inside a dialog does not make this button the dialog's
    // default button.
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, &TBitBtn::handleClick);
}

void TBitBtn::SetCaption(const QString& value)
{
    fCaption = value;
    // The accessible name is the caption as read, with the accelerator marks removed.
    setAccessibleName(withoutMnemonic(value));
    updateGeometry();
    update();
}

void TBitBtn::SetGlyph(const QImage& value)
{
    fGlyph = value;
    updateGeometry();
    update();
}

void TBitBtn::SetNumGlyphs(int value)
{
    // Clamping keeps the divisor in GlyphImageSize at least 1, so 0 or a negative value means one
    // image.
    fNumGlyphs = std::clamp(value, 1, 4);
    updateGeometry();
    update();
}

void TBitBtn::SetLayout(TButtonLayout value)
{
    fLayout = value;
    update();
}

void TBitBtn::SetMargin(int value)
{
    fMargin = value;
    update();
}

void TBitBtn::SetSpacing(int value)
{
    fSpacing = value;
    update();
}

void TBitBtn::Click() { click(); }

void TBitBtn::handleClick()
{
    // The form's modal result is set before OnClick runs. RunHandled sends an exception from the
    // handler to the installed error report instead of letting it unwind through Qt's signal.
    if (fModalResult != 0)
        if (auto* form = qobject_cast<TForm*>(window()))
            form->SetModalResult(fModalResult);
    if (fOnClick)
        Vcl::RunHandled([this] { fOnClick(this); });
}

QSize TBitBtn::GlyphImageSize() const
{
    if (fGlyph.isNull())
        return QSize(0, 0);
    // The bitmap's width is shared by its images: a 64 x 16 bitmap with NumGlyphs 4 gives 16 x 16.
    return QSize(fGlyph.width() / fNumGlyphs, fGlyph.height());
}

QSize TBitBtn::CaptionSize() const
{
    if (fCaption.isEmpty())
        return QSize(0, 0);
    // TextShowMnemonic measures the caption with its "&" marks hidden, as paintEvent draws it.
    return fontMetrics().size(Qt::TextShowMnemonic, fCaption);
}

TButtonPlacement TBitBtn::Placement() const
{
    return CalcButtonLayout(rect(), GlyphImageSize(), CaptionSize(), fLayout, fMargin, fSpacing);
}

bool TBitBtn::DialogKey(const QKeyEvent& key)
{
    // Only Esc counts, and only on a cancel button that can be used now.
    if (key.key() != Qt::Key_Escape || !fCancel || !isVisible() || !isEnabled())
        return false;
    Click();
    return true;
}

bool TBitBtn::DialogChar(const QKeyEvent& key)
{
    const QChar letter = mnemonicOf(fCaption);
    if (letter.isNull() || !isVisible() || !isEnabled())
        return false;
    // Qt reports letter keys by their upper-case code, so the letter is compared in upper case;
    // the typed text is also compared without regard to case.
    const bool matches = key.key() == int(letter.toUpper().unicode())
                         || (!key.text().isEmpty() && key.text().compare(QString(letter), Qt::CaseInsensitive) == 0);
    if (!matches)
        return false;
    Click();
    return true;
}

// One image of the glyph with its transparent colour (the bitmap's bottom-left
// pixel) cleared; without a disabled image of its own, a greyed copy.
QPixmap TBitBtn::glyphImage(int index) const
{
    const QSize size = GlyphImageSize();
    // Greying is decided before the index is clamped. Asking for the disabled image of a
    // single-image glyph therefore draws image 0 greyed.
    const bool greyed = index == 1 && fNumGlyphs < 2;
    if (index >= fNumGlyphs)
        index = 0;
    // The transparent colour comes from the bottom-left pixel of the whole bitmap, not from the
    // chosen image.
    const QRgb transparent = fGlyph.pixel(0, fGlyph.height() - 1);
    QImage image = fGlyph.copy(index * size.width(), 0, size.width(), size.height()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The reference colour is compared with full alpha, as the converted pixels of an
            // opaque bitmap read; matching pixels become fully transparent.
            if (line[x] == (transparent | 0xFF000000u)) {
                line[x] = 0;
            } else if (greyed) {
                // Each grey is two thirds of the way toward white: black becomes 170 and white
                // stays 255.
                const int grey = (qGray(line[x]) + 2 * 255) / 3;
                line[x] = qRgb(grey, grey, grey);
            }
        }
    }
    return QPixmap::fromImage(image);
}

void TBitBtn::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon are cleared so that the style draws only the bevel; glyph and caption are
    // drawn below at the positions CalcButtonLayout gives.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const TButtonPlacement placement = Placement();
    // While the button is down or checked, glyph and caption shift one pixel right and down.
    const QPoint pressed = isDown() || isChecked() ? QPoint(1, 1) : QPoint();
    if (!fGlyph.isNull()) {
        // Image 1 is used when disabled, image 2 when down only if there are 3 or more images,
        // image 3 when checked only with 4; otherwise image 0.
        int index = 0;
        if (!isEnabled())
            index = 1;
        else if (isDown() && fNumGlyphs > 2)
            index = 2;
        else if (isChecked() && fNumGlyphs > 3)
            index = 3;
        painter.drawPixmap(placement.Glyph.topLeft() + pressed, glyphImage(index));
    }
    if (!fCaption.isEmpty())
        style()->drawItemText(&painter, placement.Caption.translated(pressed), Qt::AlignCenter | Qt::TextShowMnemonic,
                              palette(), isEnabled(), fCaption, QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void TBitBtn::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // A change of enabled state changes the glyph image and the caption colour, and a font change
    // moves the caption, so both repaint.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
}

QSize TBitBtn::sizeHint() const
{
    const QSize glyph = GlyphImageSize();
    const QSize caption = CaptionSize();
    // Example: glyph 16 x 16, caption 30 x 13, spacing 4 gives width max(75, 66) = 75 and height
    // max(25, 26) = 26.
    const int gap = glyph.isEmpty() || caption.isEmpty() ? 0 : std::max(fSpacing, 4);
    return QSize(std::max(75, glyph.width() + gap + caption.width() + 16),
                 std::max(25, std::max(glyph.height(), caption.height()) + 10));
}
