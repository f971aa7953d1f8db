#pragma once
// The kind button: a bitmap button whose glyph, caption, hint and spacing come
// from one of 25 predefined kinds.
#include "platform/vcl/Buttons.h"
#include <QObject>
#include <QString>

namespace ebotoes2 {
Q_NAMESPACE

enum TKindPersonalizado : quint8 {
    eCustom,
    eIncluir,
    eAlterar,
    eCancelar,
    eGravar,
    eExcluir,
    ePrimeiro,
    eAnterior,
    eProximo,
    eUltimo,
    ePesquisar,
    eAtualizar,
    eFechar,
    eVoltar,
    eConfirmar,
    eSair,
    eImprimir,
    eVisualiza,
    ePreview,
    eGrafico,
    ePrintSetup,
    eCalculadora,
    eCalcFita,
    eCD,
    eNovo
};
Q_ENUM_NS(TKindPersonalizado)

} // namespace ebotoes2

using ebotoes2::TKindPersonalizado;
using enum ebotoes2::TKindPersonalizado;

class TeBitBtn2 : public TBitBtn {
    Q_OBJECT
    // Caption, Hint and Glyph keep their inherited places in a stored layout; they
    // are stored only while the kind is eCustom. KindPersonalizado has no default
    // and comes last, so loading runs the kind setter after every other setting.
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(QImage Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(QString About READ About WRITE SetAbout STORED false)
    Q_PROPERTY(ebotoes2::TKindPersonalizado KindPersonalizado READ KindPersonalizado WRITE SetKindPersonalizado)
    Q_CLASSINFO("Stored.Caption", "IsCustomStored")
    Q_CLASSINFO("Stored.Hint", "IsCustomStored")
    Q_CLASSINFO("Stored.Glyph", "IsCustomStored")

public:
    // 90 x 44, kind eCustom; nothing else of the bitmap button changes.
    explicit TeBitBtn2(QWidget* Owner = nullptr);

    TKindPersonalizado KindPersonalizado() const { return fKindPersonalizado; }
    void SetKindPersonalizado(TKindPersonalizado value);

    // Setting the caption or the hint by hand makes the button eCustom.
    QString Caption() const { return TBitBtn::Caption(); }
    void SetCaption(const QString& value);
    QString Hint() const { return TBitBtn::Hint(); }
    void SetHint(const QString& value);

    QString About() const { return FAbout; }
    void SetAbout(const QString& value) { FAbout = value; }

    Q_INVOKABLE bool IsCustomStored() const { return fKindPersonalizado == eCustom; }

private:
    void WriteCaptionText(const QString& text);
    void WriteHintText(const QString& text);

    TKindPersonalizado fKindPersonalizado = eCustom;
    QString FAbout;
};
VCL_REGISTER_CLASS(TeBitBtn2)
