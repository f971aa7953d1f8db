#pragma once
// The look of the control library's controls: a kind of drawing (Office 11 and
// others) or the platform's native theme.
#include "platform/controls/ControlTypes.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/StoredLayout.h"

// A control's own setting, stored as `LookAndFeel.Kind`, `LookAndFeel.NativeStyle`.
class TcxLookAndFeel : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(Cx::TcxLookAndFeelKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(bool NativeStyle READ NativeStyle WRITE SetNativeStyle)
    Q_CLASSINFO("Default.Kind", "lfStandard")
    Q_CLASSINFO("Default.NativeStyle", "True")
public:
    explicit TcxLookAndFeel(QObject* owner = nullptr) : TPersistent(owner) {}

    TcxLookAndFeelKind Kind() const { return fKind; }
    void SetKind(TcxLookAndFeelKind value);
    bool NativeStyle() const { return fNativeStyle; }
    void SetNativeStyle(bool value);

private:
    TcxLookAndFeelKind fKind = lfStandard;
    bool fNativeStyle = true;
};

// The application-wide controller a form may carry. It only holds its settings:
// every control here draws by its own LookAndFeel.
class TcxLookAndFeelController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Cx::TcxLookAndFeelKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(bool NativeStyle READ NativeStyle WRITE SetNativeStyle)
    Q_CLASSINFO("Default.Kind", "lfStandard")
    Q_CLASSINFO("Default.NativeStyle", "True")
public:
    explicit TcxLookAndFeelController(QObject* owner = nullptr) : QObject(owner) {}

    TcxLookAndFeelKind Kind() const { return fKind; }
    void SetKind(TcxLookAndFeelKind value) { fKind = value; }
    bool NativeStyle() const { return fNativeStyle; }
    void SetNativeStyle(bool value) { fNativeStyle = value; }

private:
    TcxLookAndFeelKind fKind = lfStandard;
    bool fNativeStyle = true;
};
VCL_REGISTER_CLASS(TcxLookAndFeelController)
