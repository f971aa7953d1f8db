// The control library's label.
#include "platform/controls/Label.h"

#include <QEvent>

// Changed is sent even when the value is the same. The alignment's OnChange reaches the
// properties' Changed, and from there the label's ApplyProperties.
void TcxLabelAlignment::SetHorz(TAlignment value)
{
    fHorz = value;
    Changed();
}

void TcxLabelAlignment::SetVert(TcxEditVertAlignment value)
{
    fVert = value;
    Changed();
}

TcxLabelProperties::TcxLabelProperties(QObject* owner)
    : TPersistent(owner), fAlignment(new TcxLabelAlignment(this))
{
    // Passes an alignment change on to whoever listens to the properties.
    fAlignment->OnChange = [this] { Changed(); };
}

void TcxLabelProperties::SetWordWrap(bool value)
{
    fWordWrap = value;
    Changed();
}

TcxLabel::TcxLabel(QWidget* parent)
    : QLabel(parent), TControl(this), fProperties(new TcxLabelProperties(this))
{
    setTextFormat(Qt::PlainText); // a caption is text, never markup
    setAutoFillBackground(true);
    // The label re-applies its settings on every change of its properties, and once now for the
    // defaults.
    fProperties->OnChange = [this] { ApplyProperties(); };
    ApplyProperties();
}

// Combines both axes into one alignment; for example, taRightJustify with taVCenter gives
// AlignRight | AlignVCenter.
void TcxLabel::ApplyProperties()
{
    Qt::Alignment alignment;
    switch (fProperties->Alignment()->Horz()) {
    case taLeftJustify: alignment = Qt::AlignLeft; break;
    case taRightJustify: alignment = Qt::AlignRight; break;
    case taCenter: alignment = Qt::AlignHCenter; break;
    }
    switch (fProperties->Alignment()->Vert()) {
    case taTopJustify: alignment |= Qt::AlignTop; break;
    case taBottomJustify: alignment |= Qt::AlignBottom; break;
    case taVCenter: alignment |= Qt::AlignVCenter; break;
    }
    setAlignment(alignment);
    setWordWrap(fProperties->WordWrap());
    AdjustBounds();
}

void TcxLabel::SetAutoSize(bool value)
{
    fAutoSize = value;
    AdjustBounds();
}

void TcxLabel::SetCaption(const QString& value)
{
    setText(value);
    AdjustBounds();
}

// A font change can alter the text's size, so the label refits.
void TcxLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) // also a parent's font reaching this label
        AdjustBounds();
}

// Does nothing while AutoSize is off. With word wrap, the width stays and the height comes from
// heightForWidth. When that gives -1, the label takes its size hint. Left and top never move.
void TcxLabel::AdjustBounds()
{
    if (!fAutoSize)
        return;
    const int wrappedHeight = wordWrap() ? heightForWidth(Width()) : -1;
    if (wrappedHeight >= 0)
        SetBounds(Left(), Top(), Width(), wrappedHeight);
    else
        SetBounds(Left(), Top(), sizeHint().width(), sizeHint().height());
}
