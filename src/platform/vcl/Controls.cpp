// The settings every control publishes, and the dialog keys and tab order.
#include "platform/vcl/Controls.h"
#include "platform/vcl/StoredLayout.h"
#include <QEvent>
#include <QKeyEvent>
#include <algorithm>
#include <functional>
#include <limits>

namespace {
// Marks a parent widget that already has a TAlignWatcher, so that watch never installs a second
// filter on the same parent.
const char* const kWatchedProperty = "_vclAlignWatched";

// Every control's part in its stored layout: its own storage test, and the tab orders
// applied once the layout has been read.
const bool registeredWithLayouts = StoredLayout::registerExtension({
    .storageTest = [](QObject* object, const QMetaProperty& property) -> std::optional<bool> {
        // Only controls answer here. For any other object the result is nullopt, so this test
        // gives no verdict either way.
        if (const TControl* control = AsControl(object))
            return control->IsStored(property.name());
        return std::nullopt;
    },
    .finishRead = [](QObject* root) {
        // Tab orders go on only after the whole layout is read, because each control's TabOrder is
        // set while reading and the chain needs all siblings and their values in place.
        if (auto* widget = qobject_cast<QWidget*>(root))
            TControl::ApplyTabOrders(widget);
    },
});
} // namespace

// Realigns the children of the widget it watches whenever that widget changes size.
class TAlignWatcher : public QObject {
public:
    // The watcher is a child of the widget it filters, so Qt deletes it together with that widget.
    explicit TAlignWatcher(QWidget* parent) : QObject(parent) { parent->installEventFilter(this); }

    // A null parent is ignored. A parent that already carries the mark keeps its one watcher.
    static void watch(QWidget* parent)
    {
        if (parent && !parent->property(kWatchedProperty).toBool()) {
            parent->setProperty(kWatchedProperty, true);
            new TAlignWatcher(parent);
        }
    }

protected:
    // The filter runs before the widget's own resize handling. Returning false still passes the
    // event on to the widget.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == parent())
            TControl::RealignChildren(static_cast<QWidget*>(watched));
        return false;
    }
};

// dynamic_cast finds the TControl part of a widget class that mixes it in. Any other object, or
// null, gives null.
TControl* AsControl(QObject* object) { return dynamic_cast<TControl*>(object); }

// The font is a child of the widget and goes with it. A change made from outside (a Font.* value
// in a layout) ends ParentFont and applies the font. Changes made while copying a font are skipped
// through fApplyingFont, so copying the parent's font does not end ParentFont.
TControl::TControl(QWidget* self) : fSelf(self), fFont(new TFont(self))
{
    fFont->OnChange = [this] {
        if (fApplyingFont)
            return;
        fParentFont = false;
        applyFont();
    };
}

TControl::~TControl() = default;

int TControl::Left() const { return fSelf->x(); }

// Each single-edge setter goes through SetBounds, so anchors and alignment are updated the same
// way as for a full SetBounds.
void TControl::SetLeft(int value) { SetBounds(value, Top(), Width(), Height()); }

int TControl::Top() const { return fSelf->y(); }

void TControl::SetTop(int value) { SetBounds(Left(), value, Width(), Height()); }

int TControl::Width() const { return fSelf->width(); }

void TControl::SetWidth(int value) { SetBounds(Left(), Top(), value, Height()); }

int TControl::Height() const { return fSelf->height(); }

void TControl::SetHeight(int value) { SetBounds(Left(), Top(), Width(), value); }

// Negative sizes are clamped to 0 by the max calls below.
void TControl::SetBounds(int left, int top, int width, int height)
{
    const QSize oldSize = fSelf->size();
    fSelf->move(left, top);
    fSelf->resize(std::max(0, width), std::max(0, height));
    // Anchors are measured from this new parent size. Without this, a later parent resize would
    // add the whole change since the last base on top of this explicit placement.
    rememberParentSize();
    // A hidden widget gets its resize event only when shown: lay out at once.
    if (fSelf->size() != oldSize)
        RealignChildren(fSelf);
    // An aligned control's size decides how much room its siblings get, so the parent lays out
    // again.
    if (fAlign != alNone)
        RealignChildren(fSelf->parentWidget());
}

// Without a parent the old base stays. A size never set stays invalid, and RealignChildren skips
// that control in its anchor pass.
void TControl::rememberParentSize()
{
    if (QWidget* parent = fSelf->parentWidget())
        fAnchorParentSize = parent->size();
}

// The parent gets a watcher so that its later resizes realign it. It is also laid out now, with
// the new alignment.
void TControl::SetAlign(TAlign value)
{
    fAlign = value;
    if (QWidget* parent = fSelf->parentWidget()) {
        TAlignWatcher::watch(parent);
        RealignChildren(parent);
    }
}

// The default [akLeft, akTop] never moves on a parent resize, so only other anchor sets need a
// watcher. The base size is recorded in every case.
void TControl::SetAnchors(TAnchors value)
{
    fAnchors = value;
    rememberParentSize();
    if (value != TAnchors(akLeft | akTop))
        TAlignWatcher::watch(fSelf->parentWidget());
}

// Two passes over the direct child controls: anchored controls first, then aligned ones. A control
// with a non-none Align takes part only in the second pass.
void TControl::RealignChildren(QWidget* parent)
{
    if (!parent)
        return;
    QRect room = parent->contentsRect();
    std::vector<TControl*> controls;
    for (QObject* child : parent->children())
        if (TControl* control = AsControl(child); control && control->fSelf->parentWidget() == parent)
            controls.push_back(control);

    // Anchored controls follow the parent's edges by the change in its size.
    for (TControl* control : controls) {
        // Aligned controls and controls with no recorded base size are skipped here.
        if (control->fAlign != alNone || !control->fAnchorParentSize.isValid())
            continue;
        // Example: the parent grows from 400x300 to 500x320, so delta is 100x20. [akLeft, akRight]
        // widens the control by 100. akRight alone moves it right by 100. Neither moves it by 50
        // and keeps it centred. Vertically, akBottom alone moves it down by 20, and neither moves
        // it by 10.
        const QSize delta = parent->size() - control->fAnchorParentSize;
        // The base is updated before the null test, so the next change is measured from this size.
        control->fAnchorParentSize = parent->size();
        if (delta.isNull())
            continue;
        QRect r = control->fSelf->geometry();
        const TAnchors a = control->fAnchors;
        if (a.testFlag(akRight))
            a.testFlag(akLeft) ? r.setWidth(r.width() + delta.width()) : r.translate(delta.width(), 0);
        else if (!a.testFlag(akLeft))
            r.translate(delta.width() / 2, 0);
        if (a.testFlag(akBottom))
            a.testFlag(akTop) ? r.setHeight(r.height() + delta.height()) : r.translate(0, delta.height());
        else if (!a.testFlag(akTop))
            r.translate(0, delta.height() / 2);
        control->fSelf->setGeometry(r);
    }

    // Aligned controls take their edge of what is left, in the usual order.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* control : controls) {
            // A hidden control takes no room.
            if (control->fAlign != align || !control->Visible())
                continue;
            QWidget* w = control->fSelf;
            QRect r;
            switch (align) {
            case alTop:
                r = QRect(room.left(), room.top(), room.width(), w->height());
                room.setTop(room.top() + w->height());
                break;
            case alBottom:
                // QRect::bottom() is top + height - 1, hence the + 1.
                r = QRect(room.left(), room.bottom() + 1 - w->height(), room.width(), w->height());
                room.setBottom(room.bottom() - w->height());
                break;
            case alLeft:
                r = QRect(room.left(), room.top(), w->width(), room.height());
                room.setLeft(room.left() + w->width());
                break;
            case alRight:
                r = QRect(room.right() + 1 - w->width(), room.top(), w->width(), room.height());
                room.setRight(room.right() - w->width());
                break;
            default:
                r = room;
                break;
            }
            // Once the room is used up, the width or height can come out negative. It is clamped
            // to 0.
            r.setSize(r.size().expandedTo(QSize(0, 0)));
            // Only a real change is applied. The recursive call lays out the child's own aligned
            // children at once, because a hidden child gets no resize event until it is shown.
            if (w->geometry() != r) {
                w->setGeometry(r);
                RealignChildren(w);
            }
        }
    }
}

// For a child, isVisibleTo(parent) gives the control's own flag even when the parent is hidden. A
// window or parentless widget uses isVisible.
bool TControl::Visible() const
{
    QWidget* parent = fSelf->parentWidget();
    return parent && !fSelf->isWindow() ? fSelf->isVisibleTo(parent) : fSelf->isVisible();
}

// Showing or hiding an aligned control changes its siblings' room.
void TControl::SetVisible(bool value)
{
    fSelf->setVisible(value);
    if (fAlign != alNone)
        RealignChildren(fSelf->parentWidget());
}

// WA_ForceDisabled is set only by a setEnabled(false) on this widget itself, so a control inside a
// disabled parent still reports its own true.
bool TControl::Enabled() const { return !fSelf->testAttribute(Qt::WA_ForceDisabled); }

void TControl::SetEnabled(bool value) { fSelf->setEnabled(value); }

void TControl::SetHint(const QString& value)
{
    fHint = value;
    updateToolTip();
}

// With ParentShowHint, the value comes from the nearest parent control that has ParentShowHint
// off. A window never inherits. fShowHint is used when there is no parent control.
bool TControl::ShowHint() const
{
    if (!fParentShowHint)
        return fShowHint;
    TControl* parent = fSelf->isWindow() ? nullptr : AsControl(fSelf->parentWidget());
    return parent ? parent->ShowHint() : fShowHint;
}

// Children that inherit ShowHint change with it, so tooltips are refreshed for the whole subtree.
void TControl::SetShowHint(bool value)
{
    fShowHint = value;
    fParentShowHint = false;
    updateToolTips(fSelf);
}

// Turning it on copies the parent's current value into fShowHint. That copy is what ShowHint
// returns once no parent control is found.
void TControl::SetParentShowHint(bool value)
{
    if (value) {
        TControl* parent = fSelf->isWindow() ? nullptr : AsControl(fSelf->parentWidget());
        if (parent)
            fShowHint = parent->ShowHint();
    }
    fParentShowHint = value;
    updateToolTips(fSelf);
}

void TControl::updateToolTip()
{
    // The tooltip is emptied while hints are off or the hint is empty.
    fSelf->setToolTip(ShowHint() && !fHint.isEmpty() ? fHint : QString());
}

// Covers root itself and every widget below it, since findChildren searches recursively.
void TControl::updateToolTips(QWidget* root)
{
    if (TControl* control = AsControl(root))
        control->updateToolTip();
    for (QWidget* child : root->findChildren<QWidget*>())
        if (TControl* control = AsControl(child))
            control->updateToolTip();
}

// While ParentFont holds, each read copies the parent's font into the own TFont, and that copy
// resolves up the chain. fApplyingFont keeps this copy from ending ParentFont through OnChange.
TFont* TControl::Font() const
{
    if (fParentFont && !fSelf->isWindow()) {
        if (TControl* parent = AsControl(fSelf->parentWidget())) {
            fApplyingFont = true;
            fFont->Assign(*parent->Font());
            fApplyingFont = false;
        }
    }
    return fFont;
}

// Null or the own font object is ignored. The values are copied silently, then applied once rather
// than once per value.
void TControl::SetFont(TFont* value)
{
    if (!value || value == fFont)
        return;
    fApplyingFont = true;
    fFont->Assign(*value);
    fApplyingFont = false;
    fParentFont = false;
    applyFont();
}

// true resets the widget to the inherited font and text colours. false applies the own font.
void TControl::SetParentFont(bool value)
{
    fParentFont = value;
    applyFont();
}

// Three text colour roles follow the font colour. With ParentFont they are copied from the
// parent's palette, or from a default palette without a parent. A colour that converts to an
// invalid QColor leaves them as they were.
void TControl::applyFont()
{
    static constexpr QPalette::ColorRole kTextRoles[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};
    QPalette palette = fSelf->palette();
    if (fParentFont) {
        fSelf->setFont(QFont()); // inherit the parent's again
        const QPalette inherited = fSelf->parentWidget() ? fSelf->parentWidget()->palette() : QPalette();
        for (QPalette::ColorRole role : kTextRoles)
            palette.setColor(role, inherited.color(role));
    } else {
        fSelf->setFont(fFont->ToQFont());
        const QColor color = ColorToQColor(fFont->Color());
        if (color.isValid())
            for (QPalette::ColorRole role : kTextRoles)
                palette.setColor(role, color);
    }
    fSelf->setPalette(palette);
}


void TControl::SetDoubleBuffered(bool value)
{
    fDoubleBuffered = value;
    fParentDoubleBuffered = false;
}

// Turning it on takes the parent control's value at this moment, or false for a window or a
// control without a parent control. Turning it off keeps the current value.
void TControl::SetParentDoubleBuffered(bool value)
{
    fParentDoubleBuffered = value;
    if (value) {
        TControl* parent = fSelf->isWindow() ? nullptr : AsControl(fSelf->parentWidget());
        fDoubleBuffered = parent ? parent->DoubleBuffered() : false;
    }
}

// This only records the value. ApplyTabOrders puts it into Qt's chain.
void TControl::SetTabOrder(int value) { fTabOrder = value; }

bool TControl::TabStop() const { return (fSelf->focusPolicy() & Qt::TabFocus) != 0; }

void TControl::SetTabStop(bool value)
{
    // Only the TabFocus bit changes, so click focus stays. For example, StrongFocus without
    // TabFocus becomes ClickFocus.
    const int policy = value ? (fSelf->focusPolicy() | Qt::TabFocus) : (fSelf->focusPolicy() & ~Qt::TabFocus);
    fSelf->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy));
}

// A derived control can override this and fall back to it for names it does not handle.
std::optional<bool> TControl::IsStored(QByteArrayView property) const
{
    if (property == "Font")
        return IsFontStored();
    if (property == "ShowHint")
        return IsShowHintStored();
    if (property == "DoubleBuffered")
        return IsDoubleBufferedStored();
    return std::nullopt;
}

// The base control uses no key.
bool TControl::DialogKey(const QKeyEvent&) { return false; }

bool TControl::DialogChar(const QKeyEvent&) { return false; }

void TControl::ApplyTabOrders(QWidget* root)
{
    // The whole chain below root, front to back: each control's children by their
    // TabOrder (those without one after, as created), each followed by its own.
    std::vector<QWidget*> sequence;
    // When no control below root has a TabOrder, Qt's chain in creation order is left untouched.
    bool anyOrder = false;
    std::function<void(QWidget*)> visit = [&](QWidget* parent) {
        std::vector<TControl*> children;
        // Windows are left out, together with their children, because they keep their own chains.
        for (QObject* child : parent->children())
            if (TControl* control = AsControl(child); control && !control->fSelf->isWindow())
                children.push_back(control);
        // -1 sorts as INT_MAX, and stable_sort keeps creation order among equal keys. Example:
        // A(2), B(-1), C(0), D(-1) becomes C, A, B, D.
        const auto key = [](const TControl* c) { return c->fTabOrder < 0 ? std::numeric_limits<int>::max() : c->fTabOrder; };
        std::stable_sort(children.begin(), children.end(), [&](TControl* a, TControl* b) { return key(a) < key(b); });
        for (TControl* control : children) {
            anyOrder = anyOrder || control->fTabOrder >= 0;
            sequence.push_back(control->fSelf);
            // Depth first: each control is followed at once by its whole subtree.
            visit(control->fSelf);
        }
    };
    visit(root);
    if (!anyOrder)
        return;
    // Qt links only widgets that take focus, and (6.4) cannot move a widget across
    // the window's own place in the chain: build it from the window on, with every
    // widget taking focus for the while.
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> policies;
    // The original policies are recorded, root included, so they can be restored after linking.
    for (QWidget* w : sequence)
        policies.emplace_back(w, w->focusPolicy());
    policies.emplace_back(root, root->focusPolicy());
    // NoFocus widgets take TabFocus only while they are linked, so that setTabOrder places them
    // too.
    for (auto& [w, policy] : policies)
        if (policy == Qt::NoFocus)
            w->setFocusPolicy(Qt::TabFocus);
    // The chain is built from root on, and each setTabOrder(previous, w) puts w directly after
    // previous.
    QWidget* previous = root;
    for (QWidget* w : sequence) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
    // Restores every policy recorded above.
    for (auto& [w, policy] : policies)
        w->setFocusPolicy(policy);
}
