// The kind button: construction, the kind table row by row, the caption and hint
// setters, and the storage rule through real saves and loads.
#include "ebotoes2.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Resources.h"
#include "platform/vcl/StoredLayout.h"
#include "support/ProgramResources.h"
#include "utiAguardeGeral.h"
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMetaEnum>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Minimal form that exposes btnCancelar as a property, so that a layout holding a TeBitBtn2 object
// named btnCancelar fills this field when loaded. buttonLayout() writes layouts of exactly that
// shape, and the storage tests read the loaded button back through form->btnCancelar.
class TfrmKind : public TForm {
    Q_OBJECT
    Q_PROPERTY(TeBitBtn2* btnCancelar MEMBER btnCancelar)
public:
    TfrmKind() : TForm(nullptr) {}
    TeBitBtn2* btnCancelar = nullptr;
};

namespace {

// The committed bitmap of a kind, read from the source tree, not from the program.
QImage committedGlyph(const QString& resourceName)
{
    // Builds the path from the BACKUP_SOURCE_DIR environment variable. Expectations are therefore
    // checked against the committed files, not against the program's own resources. A file that
    // cannot be opened gives a null image, and callers assert against a null image before
    // comparing.
    QFile file(QString::fromLocal8Bit(qgetenv("BACKUP_SOURCE_DIR")) + QStringLiteral("/resources/glyphs/") + resourceName
               + QStringLiteral(".bmp"));
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    const QImage image = BitmapFromDib(file.readAll());
    // Every kind glyph is expected to be 32 by 32. A wrong size is reported against the resource
    // name, but the image is still returned so the calling test can go on.
    EXPECT_EQ(image.size(), QSize(32, 32)) << resourceName.toStdString();
    return image;
}

QImage markerGlyph()
{
    // The marker is 16 by 16 and a single colour, so it can never equal a 32 by 32 kind glyph.
    // Each call builds an equal image, so comparing by value detects whether a kind replaced the
    // glyph.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    return image;
}

// One expected row of the kind table. A null glyph or an empty optional means the kind leaves that
// setting as dirty() left it, which is how expectRowApplied reads each cell.
struct KindRow {
    TKindPersonalizado kind;
    const char* glyph; // resource under its stored upper-case name; null: untouched
    std::optional<const char*> caption;
    std::optional<const char*> hint;
    // True means the kind sets blGlyphLeft. False means the layout is left alone, so it stays
    // blGlyphTop after dirty().
    bool glyphLeft;
    std::optional<int> spacing;
    // True means the kind sets Cancel. False leaves Cancel as it was and never clears it;
    // expectRowApplied checks row.cancel || cancelBefore for this reason.
    bool cancel;
};

const char* const kFecha = "Fecha o formulario atual.";
const char* const kVisualiza = "Visualiza o relatório.";
constexpr auto none = std::nullopt;

// One row per enumeration value, 25 in all, the same count EnumerationHas25ValuesInOrder checks.
// The eCustom row touches none of these cells. NumGlyphs and ModalResult appear in no row because
// every kind, eCustom included, resets them to 1 and 0.
const KindRow kRows[] = {
    {eCustom, nullptr, none, none, false, none, false},
    {eIncluir, "EINCLUIR2", "&Incluir", "Inclui o registro atual.", true, -5, false},
    {eAlterar, "EALTERAR2", "&Alterar", "Altera o registro atual.", true, -6, false},
    {eCancelar, "ECANCELAR2", "Ca&ncelar", "Cancela o registro atual. Abandona as Mudanças", true, -6, false},
    {eGravar, "EGRAVAR2", "&Gravar", "Grava o registro atual.", true, -6, false},
    {eExcluir, "EEXCLUIR2", "&Excluir", "Exclui o registro atual.", true, -4, false},
    {ePrimeiro, "EPRIMEIRO2", "P&rimeiro", "Posiciona no primeiro registro.", true, -6, false},
    {eAnterior, "EANTERIOR2", "Anteri&or", "Posiciona no registro anterior.", true, -6, false},
    {eProximo, "EPROXIMO2", "&Próximo", "Posiciona no próximo registro.", true, -6, false},
    {eUltimo, "EULTIMO2", "&Último", "Posiciona no último registro.", true, -6, false},
    {ePesquisar, "EPESQUISAR2", none, none, true, -6, false},
    {eAtualizar, "EATUALIZAR2", "A&tualizar", "Atualiza a tabela.", true, -2, false},
    {eFechar, "EFECHAR2", "&Fechar", kFecha, true, -8, false},
    {eVoltar, "EVOLTAR2", "&Fechar", kFecha, true, 4, false},
    {eConfirmar, "ECONFIRMA2", "&Confirma", "Confirma a seleção.", true, 4, false},
    {eSair, "ESAIR2", "Sair", kFecha, false, none, true},
    {eImprimir, "EIMPRIMIR2", "Im&primir", "Imprimir.", true, 4, false},
    {eVisualiza, "EVISUALIZA2", "&Visualiza", kVisualiza, true, none, false},
    {ePreview, "EPREVIEW2", "&Visualiza", kVisualiza, true, 4, false},
    {eGrafico, "EGRAFICO2", "&Grafico", "Visualiza o Grafico.", true, 4, false},
    {ePrintSetup, "ECONFIG_IMPRESSORA2", none, "Seleciona a Impressora.", true, none, false},
    {eCalculadora, "ECALCULADORA2", "&Calculadora", "Calculadora", false, none, false},
    {eCalcFita, "ECALC_FITA2", "&Calculadora", "Calculadora", false, none, false},
    {eCD, "ECD2", none, none, false, none, false},
    {eNovo, "ENOVO2", "&Novo", "Inclui um novo registro.", false, none, false},
};

// gtest finds this overload by argument-dependent lookup and prints a failing parameter as its
// enumeration key, for example "eGravar", instead of raw bytes.
void PrintTo(const KindRow& row, std::ostream* out) { *out << QMetaEnum::fromType<TKindPersonalizado>().valueToKey(row.kind); }

// Everything a kind may touch, for comparing whole states.
struct ButtonState {
    QImage glyph;
    QString caption, hint;
    TButtonLayout layout;
    int spacing, numGlyphs, modalResult;
    bool cancel;
    TKindPersonalizado kind;
    // The defaulted comparison goes field by field. QImage equality compares pixel content, so two
    // separately loaded copies of the same glyph still compare equal.
    bool operator==(const ButtonState&) const = default;
};

ButtonState stateOf(const TeBitBtn2& b)
{
    // Captures every setting a kind may change, plus the kind itself, so a whole button can be
    // compared at once.
    return {b.Glyph(), b.Caption(), b.Hint(), b.Layout(), b.Spacing(), b.NumGlyphs(), b.ModalResult(), b.Cancel(),
            b.KindPersonalizado()};
}

// A button whose every setting differs from what any kind sets.
void dirty(TeBitBtn2& b, bool cancel)
{
    // Each value lies outside what any row sets. Spacing 17 appears in no row, and blGlyphTop
    // differs from the only layout rows set. NumGlyphs 3 and ModalResult 7 differ from the reset
    // values 1 and 0. Cancel is a parameter because rows only ever set it to true, so both
    // starting states are needed to show that a false cell leaves it alone.
    b.SetGlyph(markerGlyph());
    b.SetCaption(QStringLiteral("antes"));
    b.SetHint(QStringLiteral("dica"));
    b.SetLayout(blGlyphTop);
    b.SetSpacing(17);
    b.SetNumGlyphs(3);
    b.SetModalResult(7);
    b.SetCancel(cancel);
}

std::unique_ptr<TfrmKind> load(const QString& text)
{
    // Each call loads into a fresh form, so nothing from an earlier save or load can leak into the
    // result. Callers reach the created buttons by name or through btnCancelar.
    auto form = std::make_unique<TfrmKind>();
    StoredLayout::loadLayout(form.get(), text, QStringLiteral("kind.form"));
    return form;
}

QString buttonLayout(const QString& lines)
{
    // The caller's property lines must carry their own four-space indentation. They are applied in
    // the order given, so whichever line comes last wins, as
    // CaptionBeforeKindInALayoutGivesWayToTheKind and
    // StoredNumGlyphsAndModalResultNeverSurviveLoading rely on.
    return QStringLiteral("object frmKind: TfrmKind\n  object btnCancelar: TeBitBtn2\n") + lines + QStringLiteral("  end\nend\n");
}

} // namespace

TEST(KindButton, NewButtonIs90By44CustomWithNothingApplied)
{
    TeBitBtn2 b;
    // A new button starts as eCustom with nothing applied: an empty glyph, caption, hint and
    // About, glyph-left layout, spacing 4, margin -1 and one glyph.
    EXPECT_EQ(b.size(), QSize(90, 44));
    EXPECT_EQ(b.KindPersonalizado(), eCustom);
    EXPECT_TRUE(b.Glyph().isNull());
    EXPECT_TRUE(b.About().isEmpty());
    EXPECT_TRUE(b.Caption().isEmpty());
    EXPECT_TRUE(b.Hint().isEmpty());
    EXPECT_EQ(b.Layout(), blGlyphLeft);
    EXPECT_EQ(b.Spacing(), 4);
    EXPECT_EQ(b.Margin(), -1);
    EXPECT_EQ(b.NumGlyphs(), 1);
    EXPECT_EQ(b.ModalResult(), 0);
    EXPECT_FALSE(b.Cancel());
    // The kind must fit in one byte.
    static_assert(sizeof(TKindPersonalizado) == 1);
}

TEST(KindButton, EnumerationHas25ValuesInOrder)
{
    const QMetaEnum e = QMetaEnum::fromType<TKindPersonalizado>();
    // ASSERT_EQ stops the test on a wrong count, so the loop never asks for a key index that does
    // not exist. The loop then requires the values to run from 0 to 24 without gaps.
    ASSERT_EQ(e.keyCount(), 25);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(e.value(i), i);
    EXPECT_STREQ(e.valueToKey(eCancelar), "eCancelar");
}

namespace {

// The row's settings on a button that dirty() prepared; glyph is what the row's glyph
// cell gives.
void expectRowApplied(const TeBitBtn2& b, const KindRow& row, bool cancelBefore, const QImage& glyph)
{
    EXPECT_EQ(b.KindPersonalizado(), row.kind);
    // Every kind resets NumGlyphs to 1 and ModalResult to 0, whatever dirty() set. Each check
    // below falls back to dirty()'s value when the row's cell is empty.
    EXPECT_EQ(b.NumGlyphs(), 1);
    EXPECT_EQ(b.ModalResult(), 0);
    EXPECT_EQ(b.Glyph(), row.glyph ? glyph : markerGlyph());
    EXPECT_EQ(b.Caption(), row.caption ? QString::fromUtf8(*row.caption) : QStringLiteral("antes"));
    EXPECT_EQ(b.Hint(), row.hint ? QString::fromUtf8(*row.hint) : QStringLiteral("dica"));
    EXPECT_EQ(b.Layout(), row.glyphLeft ? blGlyphLeft : blGlyphTop);
    EXPECT_EQ(b.Spacing(), row.spacing.value_or(17));
    EXPECT_EQ(b.Cancel(), row.cancel || cancelBefore);
    // No kind changes the margin or the 90 by 44 size.
    EXPECT_EQ(b.Margin(), -1);
    EXPECT_EQ(b.size(), QSize(90, 44));
}

} // namespace

class KindTable : public ::testing::TestWithParam<KindRow> {};

TEST_P(KindTable, SetsItsRowAndLeavesTheRestAlone)
{
    const KindRow& row = GetParam();
    // The expected glyph is read once from the source tree and reused for both starting Cancel
    // states.
    const QImage glyph = row.glyph ? committedGlyph(QString::fromLatin1(row.glyph)) : QImage();
    if (row.glyph) {
        ASSERT_FALSE(glyph.isNull()) << row.glyph;
    }
    // Runs once with Cancel false and once with Cancel true, so a row whose cancel cell is false
    // is shown to leave either state alone.
    for (const bool cancelBefore : {false, true}) {
        TeBitBtn2 b;
        dirty(b, cancelBefore);
        b.SetKindPersonalizado(row.kind);
        SCOPED_TRACE(QMetaEnum::fromType<TKindPersonalizado>().valueToKey(row.kind));
        expectRowApplied(b, row, cancelBefore, glyph);

        // Assigning the same kind again changes nothing.
        const ButtonState once = stateOf(b);
        // Reassigning the kind reloads the glyph as a new image (see
        // GlyphIsLoadedAnewOnEveryAssignment). ButtonState compares pixels, so the state must
        // still be identical.
        b.SetKindPersonalizado(row.kind);
        EXPECT_TRUE(stateOf(b) == once);
    }
}

// A program whose module lacks the glyph: the glyph becomes empty, the rest of the row
// is still applied, and nothing is reported.
TEST_P(KindTable, WithoutItsGlyphResourceSetsTheRestOfItsRow)
{
    const KindRow& row = GetParam();
    TeBitBtn2 b;
    dirty(b, false);
    {
        // While this guard is in scope, resource lookups fail. The ASSERT proves that before the
        // kind is set.
        testkit::ProgramResourcesWithdrawn withdrawn;
        if (row.glyph) {
            ASSERT_TRUE(LoadBitmap(QString::fromLatin1(row.glyph)).isNull());
        }
        // Setting the kind must not throw even though its glyph cannot be found.
        EXPECT_NO_THROW(b.SetKindPersonalizado(row.kind));
    }
    // Checked after the guard has gone, so the empty glyph is what the setter stored while
    // resources were withdrawn, not a later lookup. Rows without a glyph, such as eCustom, still
    // keep the marker.
    expectRowApplied(b, row, false, QImage());
}

// Names each instance after its enumeration key, for example
// Rows/KindTable.SetsItsRowAndLeavesTheRestAlone/eGravar.
INSTANTIATE_TEST_SUITE_P(Rows, KindTable, ::testing::ValuesIn(kRows), [](const ::testing::TestParamInfo<KindRow>& info) {
    return std::string(QMetaEnum::fromType<TKindPersonalizado>().valueToKey(info.param.kind));
});

TEST(KindButton, GlyphIsLoadedAnewOnEveryAssignment)
{
    TeBitBtn2 a, b;
    a.SetKindPersonalizado(eCancelar);
    b.SetKindPersonalizado(eCancelar);
    EXPECT_EQ(a.Glyph(), b.Glyph());
    // The glyphs are equal in content but differ in cacheKey, so each button holds its own image
    // rather than one shared cached copy. The same holds for a second assignment to the same
    // button.
    EXPECT_NE(a.Glyph().cacheKey(), b.Glyph().cacheKey());
    const qint64 first = a.Glyph().cacheKey();
    a.SetKindPersonalizado(eCancelar);
    EXPECT_NE(a.Glyph().cacheKey(), first);
}

TEST(KindButton, BitmapResourcesAreFoundRegardlessOfCase)
{
    const QImage expected = committedGlyph(QStringLiteral("ECANCELAR2"));
    // The resource lookup ignores letter case, so all three spellings give the committed bitmap.
    for (const char* name : {"ECANCELAR2", "eCancelar2", "ecancelar2"})
        EXPECT_EQ(LoadBitmap(QString::fromLatin1(name)), expected) << name;
    // Names with an underscore are found under any case as well. An unknown name or an empty name
    // gives a null image.
    EXPECT_EQ(LoadBitmap(QStringLiteral("eConfig_Impressora2")), committedGlyph(QStringLiteral("ECONFIG_IMPRESSORA2")));
    EXPECT_TRUE(LoadBitmap(QStringLiteral("eNaoExiste2")).isNull());
    EXPECT_TRUE(LoadBitmap(QString()).isNull());
    // Guards the loop above: if the committed file were missing, comparing null images would pass
    // without proving anything.
    EXPECT_FALSE(expected.isNull());
    // Every glyph of the table is in the program.
    for (const KindRow& row : kRows) {
        if (row.glyph) {
            EXPECT_FALSE(LoadBitmap(QString::fromLatin1(row.glyph)).isNull()) << row.glyph;
        }
    }
}

TEST(KindButton, KindsFromTheEdgeCases)
{
    TeBitBtn2 b;
    // eSair sets Cancel. eFechar's cancel cell is false, so Cancel stays true after switching to
    // it.
    b.SetKindPersonalizado(eSair);
    EXPECT_TRUE(b.Cancel());
    b.SetKindPersonalizado(eFechar);
    EXPECT_TRUE(b.Cancel());
    EXPECT_EQ(b.Caption(), "&Fechar");
    EXPECT_EQ(b.Spacing(), -8);
    // eVoltar shares eFechar's caption and hint but sets spacing 4 instead of -8.
    b.SetKindPersonalizado(eVoltar);
    EXPECT_EQ(b.Caption(), "&Fechar");
    EXPECT_EQ(b.Hint(), "Fecha o formulario atual.");
    EXPECT_EQ(b.Spacing(), 4);

    // eCustom after eIncluir keeps the look, resets NumGlyphs and ModalResult.
    TeBitBtn2 c;
    c.SetKindPersonalizado(eIncluir);
    const ButtonState incluir = stateOf(c);
    c.SetNumGlyphs(2);
    c.SetModalResult(3);
    // Switching to eCustom leaves eIncluir's glyph, caption, hint, layout, spacing and Cancel in
    // place. It only resets NumGlyphs 2 and ModalResult 3 back to the 1 and 0 that stateOf
    // recorded after eIncluir.
    c.SetKindPersonalizado(eCustom);
    ButtonState expected = incluir;
    expected.kind = eCustom;
    EXPECT_TRUE(stateOf(c) == expected);
}

TEST(KindButton, CaptionOrHintByHandMakesTheButtonCustomAndKeepsTheRest)
{
    for (const bool byCaption : {true, false}) {
        TeBitBtn2 b;
        b.SetKindPersonalizado(eGravar);
        ButtonState expected = stateOf(b);
        if (byCaption) {
            b.SetCaption(QStringLiteral("Salvar"));
            expected.caption = QStringLiteral("Salvar");
        } else {
            b.SetHint(QStringLiteral("Salva tudo"));
            expected.hint = QStringLiteral("Salva tudo");
        }
        // Either setter alone turns the button into eCustom and changes nothing else the kind had
        // set.
        expected.kind = eCustom;
        EXPECT_TRUE(stateOf(b) == expected) << (byCaption ? "caption" : "hint");
    }
    // Through the property system as well, which a layout uses.
    TeBitBtn2 b;
    b.SetKindPersonalizado(eGravar);
    // setProperty reaches the same setter, so a Caption line in a layout also makes the button
    // custom.
    b.setProperty("Caption", QStringLiteral("x"));
    EXPECT_EQ(b.KindPersonalizado(), eCustom);
}

TEST(KindButton, GlyphByHandKeepsTheKind)
{
    TeBitBtn2 b;
    b.SetKindPersonalizado(eGravar);
    // Unlike caption and hint, a glyph set by hand does not change the kind.
    b.SetGlyph(markerGlyph());
    EXPECT_EQ(b.KindPersonalizado(), eGravar);
    EXPECT_EQ(b.Glyph(), markerGlyph());
}

TEST(KindButtonStorage, HandSetGlyphOfAKindIsNotWrittenAndLoadingGivesTheKindsGlyph)
{
    TfrmKind form;
    form.setObjectName(QStringLiteral("frmKind"));
    auto* b = new TeBitBtn2(&form);
    b->setObjectName(QStringLiteral("btnGravar"));
    b->SetKindPersonalizado(eGravar);
    b->SetGlyph(markerGlyph());
    b->SetAbout(QStringLiteral("sobre"));
    // For a kind other than eCustom, Glyph, Caption and Hint are left out of the layout because
    // loading the kind supplies them again. About is not written even though it was set.
    const QString text = StoredLayout::writeLayout(&form);
    EXPECT_FALSE(text.contains(QStringLiteral("Glyph")));
    EXPECT_FALSE(text.contains(QStringLiteral("Caption")));
    EXPECT_FALSE(text.contains(QStringLiteral("Hint")));
    EXPECT_FALSE(text.contains(QStringLiteral("About")));
    // Spacing -6 is eGravar's own value, and KindPersonalizado is written as the button's last
    // property.
    EXPECT_TRUE(text.contains(QStringLiteral("    Spacing = -6\n    KindPersonalizado = eGravar\n  end\n")))
        << text.toStdString();

    auto loaded = load(text);
    auto* again = loaded->component<TeBitBtn2>(QStringLiteral("btnGravar"));
    // Loading applies eGravar again, so the button ends up with the kind's committed glyph instead
    // of the hand-set marker, and About comes back empty.
    EXPECT_EQ(again->Glyph(), committedGlyph(QStringLiteral("EGRAVAR2")));
    EXPECT_EQ(again->Caption(), "&Gravar");
    EXPECT_EQ(again->KindPersonalizado(), eGravar);
    EXPECT_TRUE(again->About().isEmpty());
}

TEST(KindButtonStorage, CustomButtonStoresCaptionHintGlyphAndItsKind)
{
    TfrmKind form;
    form.setObjectName(QStringLiteral("frmKind"));
    auto* b = new TeBitBtn2(&form);
    b->setObjectName(QStringLiteral("btnCancelar"));
    // Setting the hint by hand makes the button eCustom. It still keeps eIncluir's caption, glyph
    // and spacing -5, so caption, hint and glyph are all written out.
    b->SetKindPersonalizado(eIncluir);
    b->SetHint(QStringLiteral("Põe um registro"));
    b->SetModalResult(2);
    const QString text = StoredLayout::writeLayout(&form);
    // The non-ASCII character is written as a #245 code between quoted runs, and it loads back as
    // the original text.
    EXPECT_TRUE(text.contains(QStringLiteral("    Hint = 'P'#245'e um registro'\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("    Caption = '&Incluir'\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("    Glyph = {\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("    ModalResult = 2\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("    KindPersonalizado = eCustom\n  end\nend\n"))) << text.toStdString();

    auto loaded = load(text);
    EXPECT_EQ(loaded->btnCancelar->Glyph(), committedGlyph(QStringLiteral("EINCLUIR2")));
    EXPECT_EQ(loaded->btnCancelar->Hint(), QString::fromUtf8("Põe um registro"));
    EXPECT_EQ(loaded->btnCancelar->Caption(), "&Incluir");
    EXPECT_EQ(loaded->btnCancelar->Spacing(), -5);
    EXPECT_EQ(loaded->btnCancelar->KindPersonalizado(), eCustom);
    EXPECT_EQ(loaded->btnCancelar->ModalResult(), 0); // the kind setter runs last
    // Writing the loaded form again reproduces the text exactly except for the ModalResult line.
    // The value 0 left by the kind setter is therefore not written.
    EXPECT_EQ(StoredLayout::writeLayout(loaded.get()),
              QString(text).replace(QStringLiteral("    ModalResult = 2\n"), QString()));
}

TEST(KindButtonStorage, StoredNumGlyphsAndModalResultNeverSurviveLoading)
{
    // Every property line comes before KindPersonalizado, so the eCalculadora setter runs after
    // all of them.
    auto form = load(buttonLayout(QStringLiteral("    Cancel = True\n    Layout = blGlyphTop\n    ModalResult = 2\n"
                                                 "    NumGlyphs = 3\n    Spacing = 9\n    KindPersonalizado = eCalculadora\n")));
    EXPECT_EQ(form->btnCancelar->ModalResult(), 0);
    EXPECT_EQ(form->btnCancelar->NumGlyphs(), 1);
    // Left empty by the kind's row: the stored values stay.
    EXPECT_TRUE(form->btnCancelar->Cancel());
    EXPECT_EQ(form->btnCancelar->Layout(), blGlyphTop);
    EXPECT_EQ(form->btnCancelar->Spacing(), 9);
}

TEST(KindButtonStorage, TheWaitWindowsButtonComesOutAsStored)
{
    TfrmAguarde form(nullptr); // its stored layout alone, without its create handler
    StoredLayout::loadLayoutResource(&form, QStringLiteral(":/forms/utiAguardeGeral.form"));
    TeBitBtn2* b = form.btnCancelar;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Glyph(), committedGlyph(QStringLiteral("ECANCELAR2")));
    EXPECT_EQ(b->Caption(), "Ca&ncelar");
    EXPECT_EQ(b->Hint(), QString::fromUtf8("Cancela o registro atual. Abandona as Mudanças"));
    EXPECT_EQ(b->Layout(), blGlyphLeft);
    EXPECT_EQ(b->Spacing(), -6);
    EXPECT_EQ(b->NumGlyphs(), 1);
    EXPECT_EQ(b->ModalResult(), 0);
    EXPECT_FALSE(b->Cancel());
    // Geometry and DoubleBuffered come from the stored form layout, not from the kind.
    EXPECT_EQ(b->geometry(), QRect(224, 209, 90, 44));
    EXPECT_TRUE(b->DoubleBuffered());
    EXPECT_EQ(b->KindPersonalizado(), eCancelar);

    // Its accelerator clicks it and its handler runs.
    form.Show();
    // The & in "Ca&ncelar" makes Alt+N the accelerator. sendEvent delivers the key at once, so the
    // handler's flag can be checked on the next line.
    QKeyEvent altN(QEvent::KeyPress, Qt::Key_N, Qt::AltModifier, QStringLiteral("n"));
    QApplication::sendEvent(b, &altN);
    EXPECT_TRUE(form.CancelaProcesso);
}

TEST(KindButtonStorage, CaptionBeforeKindInALayoutGivesWayToTheKind)
{
    // The Caption line runs first and makes the button custom. The kind line then sets eNovo's
    // caption over it.
    auto form = load(buttonLayout(QStringLiteral("    Caption = 'Meu'\n    KindPersonalizado = eNovo\n")));
    EXPECT_EQ(form->btnCancelar->Caption(), "&Novo");
    EXPECT_EQ(form->btnCancelar->KindPersonalizado(), eNovo);
}

#include "ebotoes2_test.moc"
