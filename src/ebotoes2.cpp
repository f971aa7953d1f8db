// The kind button: glyph, caption, hint and spacing chosen by its kind.
#include "ebotoes2.h"
#include "platform/vcl/Resources.h"
#include <array>
#include <optional>

namespace {

// What a kind sets; an absent value leaves that setting as the button has it.
struct TKindRow {
    // Name of the bitmap resource; nullptr leaves the glyph unchanged.
    const char* glyph;
    const char* caption;
    const char* hint;
    // True sets the glyph-left layout; false leaves the layout as it is rather than changing it.
    bool glyphLeft;
    std::optional<int> spacing;
    // True makes the button Cancel; false leaves Cancel as it is, so a Cancel set by an earlier
    // kind stays.
    bool cancel;
};

// Hints shared by several kinds.
constexpr const char* kFecha = "Fecha o formulario atual.";
constexpr const char* kVisualiza = "Visualiza o relatório.";

// Indexed by the enumeration's value: one row per value, in declaration order, 25 rows for 25
// values. eCustom's row changes nothing.
constexpr std::array<TKindRow, 25> kKinds{{
    /* eCustom      */ {nullptr, nullptr, nullptr, false, std::nullopt, false},
    /* eIncluir     */ {"eIncluir2", "&Incluir", "Inclui o registro atual.", true, -5, false},
    /* eAlterar     */ {"eAlterar2", "&Alterar", "Altera o registro atual.", true, -6, false},
    /* eCancelar    */ {"eCancelar2", "Ca&ncelar", "Cancela o registro atual. Abandona as Mudanças", true, -6, false},
    /* eGravar      */ {"eGravar2", "&Gravar", "Grava o registro atual.", true, -6, false},
    /* eExcluir     */ {"eExcluir2", "&Excluir", "Exclui o registro atual.", true, -4, false},
    /* ePrimeiro    */ {"ePrimeiro2", "P&rimeiro", "Posiciona no primeiro registro.", true, -6, false},
    /* eAnterior    */ {"eAnterior2", "Anteri&or", "Posiciona no registro anterior.", true, -6, false},
    /* eProximo     */ {"eProximo2", "&Próximo", "Posiciona no próximo registro.", true, -6, false},
    /* eUltimo      */ {"eUltimo2", "&Último", "Posiciona no último registro.", true, -6, false},
    /* ePesquisar   */ {"ePesquisar2", nullptr, nullptr, true, -6, false},
    /* eAtualizar   */ {"eAtualizar2", "A&tualizar", "Atualiza a tabela.", true, -2, false},
    /* eFechar      */ {"eFechar2", "&Fechar", kFecha, true, -8, false},
    /* eVoltar      */ {"eVoltar2", "&Fechar", kFecha, true, 4, false},
    /* eConfirmar   */ {"eConfirma2", "&Confirma", "Confirma a seleção.", true, 4, false},
    /* eSair        */ {"eSair2", "Sair", kFecha, false, std::nullopt, true},
    /* eImprimir    */ {"eImprimir2", "Im&primir", "Imprimir.", true, 4, false},
    /* eVisualiza   */ {"eVisualiza2", "&Visualiza", kVisualiza, true, std::nullopt, false},
    /* ePreview     */ {"ePreview2", "&Visualiza", kVisualiza, true, 4, false},
    /* eGrafico     */ {"eGrafico2", "&Grafico", "Visualiza o Grafico.", true, 4, false},
    /* ePrintSetup  */ {"eCONFIG_IMPRESSORA2", nullptr, "Seleciona a Impressora.", true, std::nullopt, false},
    /* eCalculadora */ {"eCALCULADORA2", "&Calculadora", "Calculadora", false, std::nullopt, false},
    /* eCalcFita    */ {"eCALC_FITA2", "&Calculadora", "Calculadora", false, std::nullopt, false},
    /* eCD          */ {"eCD2", nullptr, nullptr, false, std::nullopt, false},
    /* eNovo        */ {"eNovo2", "&Novo", "Inclui um novo registro.", false, std::nullopt, false},
}};

} // namespace

// Only the size is set here; the kind starts as eCustom through the field's initialiser.
TeBitBtn2::TeBitBtn2(QWidget* Owner) : TBitBtn(Owner)
{
    SetWidth(90);
    SetHeight(44);
}

// Every assignment resets the glyph count to 1 and the modal result to 0, even for eCustom or a
// value outside the table, which changes nothing else. Captions and hints go through
// WriteCaptionText and WriteHintText, so the kind just stored is not turned back into eCustom.
void TeBitBtn2::SetKindPersonalizado(TKindPersonalizado value)
{
    fKindPersonalizado = value;
    SetNumGlyphs(1);
    SetModalResult(0);
    if (value < kKinds.size()) {
        const TKindRow& row = kKinds[value];
        // A new bitmap on every assignment; a missing resource leaves no glyph.
        if (row.glyph)
            SetGlyph(LoadBitmap(QString::fromLatin1(row.glyph)));
        if (row.caption)
            WriteCaptionText(QString::fromUtf8(row.caption));
        if (row.hint)
            WriteHintText(QString::fromUtf8(row.hint));
        if (row.glyphLeft)
            SetLayout(blGlyphLeft);
        if (row.spacing)
            SetSpacing(*row.spacing);
        if (row.cancel)
            SetCancel(true);
    }
    // Repaints so the new glyph and text show.
    update();
}

// A caption set by hand makes the kind eCustom, and IsCustomStored then lets Caption, Hint and
// Glyph be stored in the layout.
void TeBitBtn2::SetCaption(const QString& value)
{
    WriteCaptionText(value);
    fKindPersonalizado = eCustom;
}

void TeBitBtn2::SetHint(const QString& value)
{
    WriteHintText(value);
    fKindPersonalizado = eCustom;
}

// Calls the base setter directly, so writing a kind's caption does not reset the kind.
void TeBitBtn2::WriteCaptionText(const QString& text) { TBitBtn::SetCaption(text); }

void TeBitBtn2::WriteHintText(const QString& text) { TControl::SetHint(text); }
