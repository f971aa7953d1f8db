// The bitmap button: placement of glyph and caption, transparent colour,
// accelerators, the cancel button, hints and what a layout stores of it.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StoredLayout.h"
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <memory>

// Test form whose Clicked slot records the objectName of each sender, so a test can count clicks
// and see which control fired; the stored layouts below name this slot in their OnClick lines.
class TfrmBotoes : public TForm {
    Q_OBJECT
public:
    TfrmBotoes() : TForm(nullptr) {}
    QStringList clicks;
public slots:
    void Clicked(QObject* Sender) { clicks << Sender->objectName(); }
};

namespace {

// Widths of the empty space left of the glyph, between glyph and caption, and right of the
// caption, for a glyph-left placement.
struct Gaps {
    int before, between, after;
};

Gaps gapsOf(const TButtonPlacement& p, const QRect& client)
{
    // QRect::right() is left + width - 1, so the glyph's right edge needs + 1 to get its first
    // free column; the trailing gap for a 90-wide client and a caption at 40, 46 wide is 89 - 85 =
    // 4.
    return {p.Glyph.left() - client.left(), p.Caption.left() - (p.Glyph.right() + 1), client.right() - p.Caption.right()};
}

// One row of the placement table: the inputs to CalcButtonLayout and the rectangles it must
// return.
struct PlacementCase {
    const char* name;
    int clientWidth;
    QSize glyph;
    QSize caption;
    TButtonLayout layout;
    int margin;
    int spacing;
    QRect glyphAt;
    QRect captionAt;
};

class CalcButtonLayoutTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(CalcButtonLayoutTest, PlacesGlyphAndCaption)
{
    const PlacementCase& c = GetParam();
    // Every case uses a 44-pixel-high client, so a 32-high glyph centred vertically sits at y 6
    // and a 13-high caption at y 16.
    const QRect client(0, 0, c.clientWidth, 44);
    const TButtonPlacement p = CalcButtonLayout(client, c.glyph, c.caption, c.layout, c.margin, c.spacing);
    EXPECT_EQ(p.Glyph, c.glyphAt);
    EXPECT_EQ(p.Caption, c.captionAt);
}

// 90 x 44 with a 32 x 32 glyph and a 46 x 13 caption leaves 12 pixels: three gaps of 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalcButtonLayoutTest,
    ::testing::Values(
        PlacementCase{"even_share", 90, {32, 32}, {46, 13}, blGlyphLeft, -1, -6, {4, 6, 32, 32}, {40, 16, 46, 13}},
        PlacementCase{"any_negative_spacing_alike", 90, {32, 32}, {46, 13}, blGlyphLeft, -1, -1, {4, 6, 32, 32}, {40, 16, 46, 13}},
        PlacementCase{"remainder_after_the_caption", 92, {32, 32}, {46, 13}, blGlyphLeft, -1, -8, {4, 6, 32, 32}, {40, 16, 46, 13}},
        PlacementCase{"spacing_centres_the_pair", 90, {32, 32}, {46, 13}, blGlyphLeft, -1, 4, {4, 6, 32, 32}, {40, 16, 46, 13}},
        PlacementCase{"wide_spacing", 100, {32, 32}, {46, 13}, blGlyphLeft, -1, 10, {6, 6, 32, 32}, {48, 16, 46, 13}},
        PlacementCase{"no_caption_centres_glyph", 90, {32, 32}, {0, 0}, blGlyphLeft, -1, -6, {29, 6, 32, 32}, {61, 22, 0, 0}},
        PlacementCase{"no_glyph_centres_caption", 90, {0, 0}, {46, 13}, blGlyphLeft, -1, -6, {22, 22, 0, 0}, {22, 16, 46, 13}},
        PlacementCase{"fixed_margin_shares_the_rest", 90, {32, 32}, {46, 13}, blGlyphLeft, 2, -3, {2, 6, 32, 32}, {39, 16, 46, 13}},
        PlacementCase{"fixed_margin_and_spacing", 90, {32, 32}, {46, 13}, blGlyphLeft, 2, 4, {2, 6, 32, 32}, {38, 16, 46, 13}},
        PlacementCase{"glyph_right", 90, {32, 32}, {46, 13}, blGlyphRight, -1, -6, {54, 6, 32, 32}, {4, 16, 46, 13}},
        PlacementCase{"glyph_top", 90, {20, 16}, {46, 13}, blGlyphTop, -1, -6, {35, 5, 20, 16}, {22, 26, 46, 13}},
        PlacementCase{"glyph_bottom", 90, {20, 16}, {46, 13}, blGlyphBottom, -1, 2, {35, 21, 20, 16}, {22, 6, 46, 13}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// 32 x 32 image in the given background colour with a 16 x 16 black square over pixels 8 to 23;
// the bottom-left pixel is therefore background.
QImage testGlyph(QRgb background)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(background);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// Builds a key press by value; callers deliver it synchronously with QApplication::sendEvent.
QKeyEvent key(int code, Qt::KeyboardModifiers modifiers, const QString& text)
{
    return QKeyEvent(QEvent::KeyPress, code, modifiers, text);
}

// Loads a one-button form from layout text with OnClick bound to Clicked; buttonLines must be
// indented four spaces and end in a newline. The form is shown because visibility decides whether
// Esc reaches the cancel button.
std::unique_ptr<TfrmBotoes> formWithButton(const QString& buttonLines)
{
    auto form = std::make_unique<TfrmBotoes>();
    StoredLayout::loadLayout(form.get(), QStringLiteral("object f: TfrmBotoes\n"
                                                        "  object btn: TBitBtn\n") + buttonLines
                                             + QStringLiteral("    OnClick = Clicked\n  end\nend\n"));
    form->Show();
    return form;
}

} // namespace

TEST(BitBtn, StartsAsThePlatformsButton)
{
    TBitBtn btn;
    // 75 x 25 is the size a newly created button has with no layout applied.
    EXPECT_EQ(btn.size(), QSize(75, 25));
    EXPECT_EQ(btn.Layout(), blGlyphLeft);
    EXPECT_EQ(btn.Spacing(), 4);
    EXPECT_EQ(btn.Margin(), -1);
    EXPECT_EQ(btn.NumGlyphs(), 1);
    EXPECT_EQ(btn.ModalResult(), 0);
    EXPECT_FALSE(btn.Cancel());
    EXPECT_TRUE(btn.Glyph().isNull());
    EXPECT_TRUE(btn.TabStop());
}

TEST(BitBtn, RealButtonCutsTheFreeWidthIntoThreeEqualGaps)
{
    TBitBtn btn;
    btn.resize(90, 44);
    btn.SetGlyph(testGlyph(qRgb(255, 255, 255)));
    btn.SetCaption(QStringLiteral("Ca&ncelar"));
    btn.SetSpacing(-6);
    // The mnemonic marker takes no width: the caption measures like "Cancelar" drawn with the
    // mnemonic shown.
    const QSize caption = btn.CaptionSize();
    EXPECT_EQ(caption, btn.fontMetrics().size(Qt::TextShowMnemonic, QStringLiteral("Cancelar")));
    const Gaps g = gapsOf(btn.Placement(), btn.rect());
    // With no Margin and negative Spacing the free width is cut into three; for a caption 47 wide,
    // free is 11, giving gaps of 3, 3 and 5, the remainder going after the caption.
    const int free = 90 - 32 - caption.width();
    EXPECT_EQ(g.before, free / 3);
    EXPECT_EQ(g.between, free / 3);
    EXPECT_EQ(g.after, free - 2 * (free / 3));

    // Two glyph images side by side: one image's width counts.
    QImage twin(64, 32, QImage::Format_RGB32);
    twin.fill(Qt::white);
    btn.SetGlyph(twin);
    btn.SetNumGlyphs(2);
    EXPECT_EQ(btn.GlyphImageSize(), QSize(32, 32));
    EXPECT_EQ(btn.Placement().Glyph.width(), 32);
}

TEST(BitBtn, GlyphBottomLeftColourIsTransparent)
{
    const QRgb magenta = qRgb(255, 0, 255);
    TBitBtn btn;
    btn.resize(90, 44);
    btn.SetGlyph(testGlyph(magenta));
    const QImage shot = btn.grab().toImage();
    const QRect glyph = btn.Placement().Glyph;
    int black = 0;
    for (int y = glyph.top(); y <= glyph.bottom(); ++y)
        for (int x = glyph.left(); x <= glyph.right(); ++x) {
            // The grab's alpha byte is forced opaque so the comparison is on colour alone; no
            // glyph pixel may show the magenta background.
            EXPECT_NE(shot.pixel(x, y) | 0xFF000000u, magenta) << x << "," << y;
            // Only the 16 x 16 black square may come out pure black, so exactly 256 pixels are
            // counted.
            black += shot.pixel(x, y) == qRgb(0, 0, 0);
            // Stops at the first failing pixel instead of reporting up to 1024 failures.
            if (HasFailure())
                return;
        }
    EXPECT_EQ(black, 16 * 16);
}

TEST(BitBtn, AltAndTheAcceleratorLetterClicksTheButton)
{
    struct Case {
        const char* caption;
        int key;
        const char* text;
        bool clicks;
    };
    // "&&" is a literal ampersand and marks no accelerator, so "A&&B" answers neither A nor B,
    // while "Salvar && &Sair" answers S; "&Último" checks a non-ASCII accelerator.
    const Case cases[] = {
        {"Ca&ncelar", Qt::Key_N, "n", true},  {"Ca&ncelar", Qt::Key_C, "c", false},
        {"A&&B", Qt::Key_A, "a", false},      {"A&&B", Qt::Key_B, "b", false},
        {"Salvar && &Sair", Qt::Key_S, "s", true}, {"&Último", Qt::Key_Uacute, "ú", true},
        {"Sair", Qt::Key_S, "s", false},
    };
    for (const Case& c : cases) {
        // A fresh form for each case keeps the click count starting at zero.
        auto form = formWithButton(QStringLiteral("    Caption = 'x'\n"));
        auto* btn = form->findChild<TBitBtn*>(QStringLiteral("btn"));
        btn->SetCaption(QString::fromUtf8(c.caption));
        QKeyEvent withAlt = key(c.key, Qt::AltModifier, QString::fromUtf8(c.text));
        QApplication::sendEvent(btn, &withAlt);
        EXPECT_EQ(form->clicks.size(), c.clicks ? 1 : 0) << c.caption << " key " << c.text;
        // The same letter without Alt, sent to the form, must leave the count where the Alt press
        // left it.
        QKeyEvent plain = key(c.key, Qt::NoModifier, QString::fromUtf8(c.text));
        QApplication::sendEvent(form.get(), &plain);
        EXPECT_EQ(form->clicks.size(), c.clicks ? 1 : 0) << c.caption << " without Alt";
    }
}

TEST(BitBtn, EscClicksTheVisibleEnabledCancelButtonOfItsForm)
{
    // Esc is sent either to the button itself or to its form; both routes must reach the cancel
    // button.
    auto pressEsc = [](QWidget* target) {
        QKeyEvent esc = key(Qt::Key_Escape, Qt::NoModifier, QString());
        QApplication::sendEvent(target, &esc);
    };
    auto form = formWithButton(QStringLiteral("    Cancel = True\n"));
    auto* btn = form->findChild<TBitBtn*>(QStringLiteral("btn"));
    pressEsc(btn);
    EXPECT_EQ(form->clicks, QStringList({"btn"}));
    pressEsc(form.get());
    EXPECT_EQ(form->clicks.size(), 2);
    // Each condition, disabled, hidden and Cancel off, is applied alone and undone before the
    // next, so none of the three Esc presses may add a click.
    btn->setEnabled(false);
    pressEsc(form.get());
    btn->setEnabled(true);
    btn->hide();
    pressEsc(form.get());
    btn->show();
    btn->SetCancel(false);
    pressEsc(form.get());
    EXPECT_EQ(form->clicks.size(), 2);
}

TEST(BitBtn, ClickHandsTheModalResultToTheForm)
{
    // ModalResult 2 comes from the layout; Click must both pass it to the form and still fire
    // OnClick.
    auto form = formWithButton(QStringLiteral("    ModalResult = 2\n"));
    form->findChild<TBitBtn*>(QStringLiteral("btn"))->Click();
    EXPECT_EQ(form->ModalResult(), 2);
    EXPECT_EQ(form->clicks, QStringList({"btn"}));
}

TEST(BitBtn, HintIsTheTooltipOnlyWhileHintsAreOn)
{
    auto form = formWithButton(QStringLiteral("    Hint = 'Grava'\n"));
    auto* btn = form->findChild<TBitBtn*>(QStringLiteral("btn"));
    // Hint is stored but the tooltip stays empty while the form's ShowHint is off.
    EXPECT_EQ(btn->toolTip(), QString());
    form->SetShowHint(true); // taken by the button through ParentShowHint
    EXPECT_EQ(btn->toolTip(), "Grava");
    // An explicit ShowHint false on the button overrides the value inherited from the form.
    btn->SetShowHint(false);
    EXPECT_EQ(btn->toolTip(), QString());
    // Turning ParentShowHint back on makes the button follow the form's ShowHint true again.
    btn->SetParentShowHint(true);
    EXPECT_EQ(btn->toolTip(), "Grava");
}

TEST(BitBtn, LayoutStoresOnlyWhatDiffersFromTheDefaults)
{
    // Width 75 and Height 25 equal the default size yet are still written back, as the expected
    // text shows, while unchanged non-geometry properties are left out.
    auto form = formWithButton(QStringLiteral("    Left = 1\n    Top = 2\n    Width = 75\n    Height = 25\n"));
    auto* btn = form->findChild<TBitBtn*>(QStringLiteral("btn"));
    const QString plain = StoredLayout::writeLayout(btn);
    EXPECT_EQ(plain.toStdString(), "object btn: TBitBtn\n  Left = 1\n  Top = 2\n  Width = 75\n  Height = 25\n"
                                   "  OnClick = Clicked\nend\n");
    btn->SetSpacing(-6);
    btn->SetCancel(true);
    btn->SetDoubleBuffered(true);
    btn->SetLayout(blGlyphBottom);
    // Changed properties come after the geometry in alphabetical order and before the event;
    // setting DoubleBuffered also writes ParentDoubleBuffered = False.
    EXPECT_EQ(StoredLayout::writeLayout(btn).toStdString(),
              "object btn: TBitBtn\n  Left = 1\n  Top = 2\n  Width = 75\n  Height = 25\n  Cancel = True\n"
              "  DoubleBuffered = True\n  Layout = blGlyphBottom\n  ParentDoubleBuffered = False\n  Spacing = -6\n"
              "  OnClick = Clicked\nend\n");
}

#include "bitbtn_test.moc"
