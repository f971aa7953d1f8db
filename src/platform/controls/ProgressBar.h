#pragma once
// The control library's progress bar: a plain bar (no animation of its own) with a
// floating-point position, writing its percentage, its position or a text of its own
// (shown as it stands, "%" included).
#include "platform/controls/ControlTypes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StoredLayout.h"
#include <QProgressBar>

// `Properties.Max`, `Properties.Min`, `Properties.ShowText`, `Properties.ShowTextStyle`,
// `Properties.Text`.
class TcxProgressBarProperties : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(double Max READ Max WRITE SetMax)
    Q_PROPERTY(double Min READ Min WRITE SetMin)
    Q_PROPERTY(bool ShowText READ ShowText WRITE SetShowText)
    Q_PROPERTY(Cx::TcxProgressBarTextStyle ShowTextStyle READ ShowTextStyle WRITE SetShowTextStyle)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_CLASSINFO("Default.Max", "100")
    Q_CLASSINFO("Default.Min", "0")
    Q_CLASSINFO("Default.ShowText", "True")
    Q_CLASSINFO("Default.ShowTextStyle", "cxtsPercent")
public:
    explicit TcxProgressBarProperties(QObject* owner = nullptr) : TPersistent(owner) {}

    double Max() const { return fMax; }
    void SetMax(double value);
    double Min() const { return fMin; }
    void SetMin(double value);
    bool ShowText() const { return fShowText; }
    void SetShowText(bool value);
    TcxProgressBarTextStyle ShowTextStyle() const { return fShowTextStyle; }
    void SetShowTextStyle(TcxProgressBarTextStyle value);
    // Written on the bar with ShowTextStyle cxtsText.
    QString Text() const { return fText; }
    void SetText(const QString& value);

private:
    double fMax = 100;
    double fMin = 0;
    bool fShowText = true;
    TcxProgressBarTextStyle fShowTextStyle = cxtsPercent;
    QString fText;
};

class TcxProgressBar : public QProgressBar, public TControl {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(Vcl::Controls::TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(Vcl::Controls::TAnchors Anchors READ Anchors WRITE SetAnchors)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
    Q_PROPERTY(double Position READ Position WRITE SetPosition)
    Q_PROPERTY(TcxProgressBarProperties* Properties READ Properties)
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_CLASSINFO("Default.Position", "0")
public:
    // 121 x 21, range 0 to 100, position 0, showing its percentage.
    explicit TcxProgressBar(QWidget* parent = nullptr);

    // Kept within Min..Max.
    double Position() const { return fPosition; }
    void SetPosition(double value);
    TcxProgressBarProperties* Properties() const { return fProperties; }

    // What the bar writes on itself, by Properties.ShowTextStyle.
    QString text() const override;

private:
    void ApplyProperties();

    TcxProgressBarProperties* fProperties;
    double fPosition = 0;
};
VCL_REGISTER_CLASS(TcxProgressBar)
