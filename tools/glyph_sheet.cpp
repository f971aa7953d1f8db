// Renders a sheet of the kind-button glyphs, as the program loads them from its own
// resources (1x and 4x, with their names), and one kind button of each kind as the
// program paints it on a form.
//
//   glyph_sheet FILE.png
#include "ebotoes2.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Resources.h"

#include <QApplication>
#include <QFont>
#include <QMetaEnum>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Each entry pairs a kind with the resource its glyph is loaded from. The glyph loop in main
// starts at index 1 to skip eCustom; the button loop takes every entry.
struct GlyphOfKind {
    TKindPersonalizado kind;
    const char* resource; // upper-case resource name; empty for eCustom
};

// The order sets both sections: entry i lands in glyph cell i - 1 and in button cell i, so 25
// entries give 24 glyph cells and 25 button cells.
const GlyphOfKind kKinds[] = {
    {eCustom, ""},
    {eIncluir, "EINCLUIR2"},
    {eAlterar, "EALTERAR2"},
    {eCancelar, "ECANCELAR2"},
    {eGravar, "EGRAVAR2"},
    {eExcluir, "EEXCLUIR2"},
    {ePrimeiro, "EPRIMEIRO2"},
    {eAnterior, "EANTERIOR2"},
    {eProximo, "EPROXIMO2"},
    {eUltimo, "EULTIMO2"},
    {ePesquisar, "EPESQUISAR2"},
    {eAtualizar, "EATUALIZAR2"},
    {eFechar, "EFECHAR2"},
    {eVoltar, "EVOLTAR2"},
    {eConfirmar, "ECONFIRMA2"},
    {eSair, "ESAIR2"},
    {eImprimir, "EIMPRIMIR2"},
    {eVisualiza, "EVISUALIZA2"},
    {ePreview, "EPREVIEW2"},
    {eGrafico, "EGRAFICO2"},
    {ePrintSetup, "ECONFIG_IMPRESSORA2"},
    {eCalculadora, "ECALCULADORA2"},
    {eCalcFita, "ECALC_FITA2"},
    {eCD, "ECD2"},
    {eNovo, "ENOVO2"},
};

// Looks up the enumerator's name through Qt's meta-object data, so TKindPersonalizado must be
// registered as a Qt enum. A value with no key gives an empty label.
QString kindName(TKindPersonalizado kind)
{
    return QString::fromLatin1(QMetaEnum::fromType<TKindPersonalizado>().valueToKey(kind));
}

constexpr int kMargin = 16;
constexpr int kColumns = 6;
constexpr int kGlyphCellWidth = 200;
constexpr int kGlyphCellHeight = 172;
constexpr int kButtonColumns = 5;
constexpr int kButtonCellWidth = 240;
constexpr int kButtonCellHeight = 84;

QFont labelFont(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyph_sheet FILE.png\n");
        return 2;
    }
    // The platform has to be set before QApplication is constructed, since Qt loads it then. A
    // QT_QPA_PLATFORM that is already set is left as the user gave it.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    TApplication application;
    application.Initialize();

    // The buttons stand on a form, as in the program: its colour and font.
    TForm form(nullptr);
    form.resize(120, 80);
    std::vector<QPixmap> buttons;
    // Each button lives for one iteration only: it is created on the form, given its kind, grabbed
    // into a pixmap and destroyed. Only the pixmaps reach the sheet.
    for (const GlyphOfKind& k : kKinds) {
        TeBitBtn2 button(&form);
        button.SetKindPersonalizado(k.kind);
        buttons.push_back(button.grab());
    }

    // Both counts round up: 24 glyphs over 6 columns give (24 + 5) / 6 = 4 rows, and 25 buttons
    // over 5 columns give (25 + 4) / 5 = 5 rows.
    const int glyphRows = (int(std::size(kKinds)) - 1 + kColumns - 1) / kColumns;
    const int buttonRows = (int(std::size(kKinds)) + kButtonColumns - 1) / kButtonColumns;
    const int width = 2 * kMargin + std::max(kColumns * kGlyphCellWidth, kButtonColumns * kButtonCellWidth);
    const int glyphTop = kMargin + 32;
    const int buttonTitle = glyphTop + glyphRows * kGlyphCellHeight + 16;
    const int buttonTop = buttonTitle + 32;
    // With these constants: width 32 + max(1200, 1200) = 1232, glyphTop 48, buttonTitle 48 + 4 *
    // 172 + 16 = 752, buttonTop 784, height 784 + 5 * 84 + 16 = 1220.
    const int height = buttonTop + buttonRows * kButtonCellHeight + kMargin;

    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(0xF4, 0xF5, 0xF7));
    QPainter p(&sheet);
    p.setPen(QColor(0x20, 0x24, 0x2C));
    p.setFont(labelFont(18, true));
    p.drawText(kMargin, kMargin + 20, QStringLiteral("Kind-button glyphs: 32 x 32, 8 bits, at 4x and 1x"));

    int failures = 0;
    for (size_t i = 1; i < std::size(kKinds); ++i) {
        const int cell = int(i) - 1;
        const int x = kMargin + (cell % kColumns) * kGlyphCellWidth;
        const int y = glyphTop + (cell / kColumns) * kGlyphCellHeight;
        const QImage glyph = LoadBitmap(QString::fromLatin1(kKinds[i].resource));
        // A missing resource is reported and counted, and its cell stays blank. The rest of the
        // sheet is still drawn and saved; the count only changes the exit code.
        if (glyph.isNull()) {
            std::fprintf(stderr, "glyph_sheet: no resource %s\n", kKinds[i].resource);
            ++failures;
            continue;
        }
        const QRect big(x, y, glyph.width() * 4, glyph.height() * 4);
        p.drawImage(big, glyph); // no smoothing: every pixel shows
        p.setPen(QColor(0xB0, 0xB6, 0xC0));
        p.drawRect(big.adjusted(-1, -1, 0, 0));
        // The 1x copy sits 12 pixels to the right of the enlarged one, with its bottom row on the
        // same line: y = bottom - height + 1.
        p.drawImage(big.right() + 12, big.bottom() - glyph.height() + 1, glyph);
        p.setPen(QColor(0x20, 0x24, 0x2C));
        p.setFont(labelFont(12));
        p.drawText(QRect(x - 2, big.bottom() + 6, kGlyphCellWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(kKinds[i].resource));
    }

    p.setFont(labelFont(18, true));
    p.drawText(kMargin, buttonTitle + 20, QStringLiteral("TeBitBtn2, one button of each kind (90 x 44)"));
    for (size_t i = 0; i < buttons.size(); ++i) {
        const int x = kMargin + int(i % kButtonColumns) * kButtonCellWidth;
        const int y = buttonTop + int(i / kButtonColumns) * kButtonCellHeight;
        // Each button is drawn over a patch of the form's window colour, 8 pixels larger on each
        // side, so it shows on the ground it has on a form rather than on the sheet's grey.
        p.fillRect(QRect(x, y, buttons[i].width() + 16, buttons[i].height() + 16), form.palette().window());
        p.drawPixmap(x + 8, y + 8, buttons[i]);
        p.setPen(QColor(0x20, 0x24, 0x2C));
        p.setFont(labelFont(12));
        p.drawText(QRect(x + buttons[i].width() + 28, y + 8, kButtonCellWidth - buttons[i].width() - 28,
                         buttons[i].height()),
                   Qt::AlignLeft | Qt::AlignVCenter, kindName(kKinds[i].kind));
    }
    p.end();

    // Exit codes: 2 for wrong usage, 1 when the PNG cannot be written or any glyph was missing, 0
    // otherwise.
    if (!sheet.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "glyph_sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return failures ? 1 : 0;
}
