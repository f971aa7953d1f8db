#pragma once
// The control library's tab control, used without tabs as a background panel on
// which the other controls lie. It draws itself by its LookAndFeel.
#include "platform/controls/LookAndFeel.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StoredLayout.h"
#include <QWidget>

class TcxTabControl : public QWidget, public TControl {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(Vcl::Controls::TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(Vcl::Controls::TAnchors Anchors READ Anchors WRITE SetAnchors)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
    Q_PROPERTY(TcxLookAndFeel* LookAndFeel READ LookAndFeel)
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
public:
    // 289 x 193, the platform's native look.
    explicit TcxTabControl(QWidget* parent = nullptr);

    TcxLookAndFeel* LookAndFeel() const { return fLookAndFeel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TcxLookAndFeel* fLookAndFeel;
};
VCL_REGISTER_CLASS(TcxTabControl)
