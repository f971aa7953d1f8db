#pragma once
// The control library's label: a text with font, horizontal and vertical alignment,
// word wrap and a transparent background, that may size itself to its text.
#include "platform/controls/ControlTypes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StoredLayout.h"
#include <QLabel>

// `Properties.Alignment.Horz`, `Properties.Alignment.Vert`.
class TcxLabelAlignment : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(Cx::TAlignment Horz READ Horz WRITE SetHorz)
    Q_PROPERTY(Cx::TcxEditVertAlignment Vert READ Vert WRITE SetVert)
    Q_CLASSINFO("Default.Horz", "taLeftJustify")
    Q_CLASSINFO("Default.Vert", "taTopJustify")
public:
    explicit TcxLabelAlignment(QObject* owner = nullptr) : TPersistent(owner) {}

    TAlignment Horz() const { return fHorz; }
    void SetHorz(TAlignment value);
    TcxEditVertAlignment Vert() const { return fVert; }
    void SetVert(TcxEditVertAlignment value);

private:
    TAlignment fHorz = taLeftJustify;
    TcxEditVertAlignment fVert = taTopJustify;
};

// `Properties.Alignment....`, `Properties.WordWrap`.
class TcxLabelProperties : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TcxLabelAlignment* Alignment READ Alignment)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_CLASSINFO("Default.WordWrap", "False")
public:
    explicit TcxLabelProperties(QObject* owner = nullptr);

    TcxLabelAlignment* Alignment() const { return fAlignment; }
    bool WordWrap() const { return fWordWrap; }
    void SetWordWrap(bool value);

private:
    TcxLabelAlignment* fAlignment;
    bool fWordWrap = false;
};

class TcxLabel : public QLabel, public TControl {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(Vcl::Controls::TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(Vcl::Controls::TAnchors Anchors READ Anchors WRITE SetAnchors)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
    Q_PROPERTY(TcxLabelProperties* Properties READ Properties)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_CLASSINFO("Default.AutoSize", "True")
    Q_CLASSINFO("Stored.Height", "IsHeightStored")
    Q_CLASSINFO("Stored.Width", "IsWidthStored")
    Q_CLASSINFO("Default.Transparent", "False")
public:
    // AutoSize on, not transparent, text at the top left without wrapping.
    explicit TcxLabel(QWidget* parent = nullptr);

    // While AutoSize holds, the label takes the size of its text with its left and
    // top edges where they are (with WordWrap: its width stays, its height follows).
    bool AutoSize() const { return fAutoSize; }
    void SetAutoSize(bool value);
    QString Caption() const { return text(); }
    void SetCaption(const QString& value);
    TcxLabelProperties* Properties() const { return fProperties; }
    // Transparent: the parent shows through; otherwise the label fills its rectangle
    // with the window colour.
    bool Transparent() const { return !autoFillBackground(); }
    void SetTransparent(bool value) { setAutoFillBackground(!value); }

    // A size the text decides is not stored: it depends on the fonts of the machine.
    Q_INVOKABLE bool IsHeightStored() const { return !fAutoSize; }
    Q_INVOKABLE bool IsWidthStored() const { return !fAutoSize || fProperties->WordWrap(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyProperties();
    void AdjustBounds();

    TcxLabelProperties* fProperties;
    bool fAutoSize = true;
};
VCL_REGISTER_CLASS(TcxLabel)
