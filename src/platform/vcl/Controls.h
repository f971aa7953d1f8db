#pragma once
// The settings every control publishes (position, size, alignment, anchors, hint,
// font, tab order ...), as a mixin beside the Qt widget class a control derives from.
#include "platform/vcl/Graphics.h"
#include <QByteArrayView>
#include <QWidget>
#include <optional>

class QKeyEvent;

namespace Vcl::Controls {
Q_NAMESPACE

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
Q_ENUM_NS(TAlign)

enum TAnchorKind { akLeft = 0x1, akTop = 0x2, akRight = 0x4, akBottom = 0x8 };
Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
Q_FLAG_NS(TAnchors)

} // namespace Vcl::Controls
Q_DECLARE_OPERATORS_FOR_FLAGS(Vcl::Controls::TAnchors)

using Vcl::Controls::TAlign;
using Vcl::Controls::TAnchorKind;
using Vcl::Controls::TAnchors;
using enum Vcl::Controls::TAlign;
using enum Vcl::Controls::TAnchorKind;

// Mixin for a control: class TcxLabel : public QLabel, public TControl. The control
// class publishes the settings it stores with its own Q_PROPERTY lines, in the order
// it wants them written, using these accessors, e.g.
//   Q_PROPERTY(int Left READ Left WRITE SetLeft)
//   Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
//   Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
// Defaults a layout leaves out are declared with Q_CLASSINFO("Default.<Name>", "<text>");
// StoredLayout.h lists the common defaults; IsStored below is every control's own
// storage test.
class TControl {
public:
    explicit TControl(QWidget* self);
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    QWidget* Self() const { return fSelf; }

    // Position and size in the parent's client area (for a window: of its frame).
    int Left() const;
    void SetLeft(int value);
    int Top() const;
    void SetTop(int value);
    int Width() const;
    void SetWidth(int value);
    int Height() const;
    void SetHeight(int value);
    void SetBounds(int left, int top, int width, int height);

    // alClient fills the parent's client area, alTop/alBottom/alLeft/alRight stack
    // at that edge; Anchors keep the distance to the anchored parent edges when the
    // parent is resized (default [akLeft, akTop]: the control stays where it is).
    TAlign Align() const { return fAlign; }
    void SetAlign(TAlign value);
    TAnchors Anchors() const { return fAnchors; }
    void SetAnchors(TAnchors value);

    // The control's own visibility, whether or not its parent shows.
    bool Visible() const;
    void SetVisible(bool value);
    bool Enabled() const;
    void SetEnabled(bool value);

    // The hint is the tooltip, shown only while ShowHint is on; ParentShowHint
    // (default true) takes ShowHint from the parent control or form.
    QString Hint() const { return fHint; }
    void SetHint(const QString& value);
    bool ShowHint() const;
    void SetShowHint(bool value); // sets ParentShowHint false
    bool ParentShowHint() const { return fParentShowHint; }
    void SetParentShowHint(bool value);
    bool IsShowHintStored() const { return !fParentShowHint; }

    // Changing Font (or any Font.* value) sets ParentFont false; ParentFont true
    // takes the parent's font again. While ParentFont holds, Font reads the parent's.
    TFont* Font() const;
    void SetFont(TFont* value); // copies the values
    bool ParentFont() const { return fParentFont; }
    void SetParentFont(bool value);
    bool IsFontStored() const { return !fParentFont; }

    // Stored only: Qt always paints double-buffered. Setting DoubleBuffered sets
    // ParentDoubleBuffered false.
    bool DoubleBuffered() const { return fDoubleBuffered; }
    void SetDoubleBuffered(bool value);
    bool ParentDoubleBuffered() const { return fParentDoubleBuffered; }
    void SetParentDoubleBuffered(bool value);
    bool IsDoubleBufferedStored() const { return !fParentDoubleBuffered; }

    // Whether a layout stores the setting of that name: Font, ShowHint and
    // DoubleBuffered only while the control does not take them from its parent;
    // nullopt (no say) for the others. Registered with the stored layouts.
    virtual std::optional<bool> IsStored(QByteArrayView property) const;

    // Position in the parent's tab chain (-1: none given); applied when a layout
    // has been read. TabStop: reachable with Tab.
    int TabOrder() const { return fTabOrder; }
    void SetTabOrder(int value);
    bool TabStop() const;
    void SetTabStop(bool value);

    // Keys the focused control left unhandled, offered by the form to every control:
    // DialogKey for Esc, Enter and the like, DialogChar for Alt+letter accelerators.
    // Return true when the key was used.
    virtual bool DialogKey(const QKeyEvent& key);
    virtual bool DialogChar(const QKeyEvent& key);

    // Lays out the aligned and anchored children of parent after it changed size.
    static void RealignChildren(QWidget* parent);
    // Applies the TabOrder values below root to Qt's focus chain: each control's
    // children by TabOrder (those without one after them), each followed by its own.
    static void ApplyTabOrders(QWidget* root);

private:
    void applyFont();
    void updateToolTip();
    static void updateToolTips(QWidget* root);
    void rememberParentSize();
    friend class TAlignWatcher;

    QWidget* fSelf;
    TFont* fFont;
    TAlign fAlign = alNone;
    TAnchors fAnchors = TAnchors(akLeft | akTop);
    QString fHint;
    bool fShowHint = false;
    bool fParentShowHint = true;
    bool fParentFont = true;
    bool fDoubleBuffered = false;
    bool fParentDoubleBuffered = true;
    int fTabOrder = -1;
    QSize fAnchorParentSize; // the parent's size the anchors are measured against
    mutable bool fApplyingFont = false;
};

// The TControl of a widget, or null when it is none.
TControl* AsControl(QObject* object);
