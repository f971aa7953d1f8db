// The control library's tab control, used without tabs as a background panel.
#include "platform/controls/TabControl.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>

// Owns its TcxLookAndFeel through the Qt parent, so the settings object lives exactly as long as
// the control.
TcxTabControl::TcxTabControl(QWidget* parent)
    : QWidget(parent), TControl(this), fLookAndFeel(new TcxLookAndFeel(this))
{
    resize(289, 193);
    // Any change to Kind or NativeStyle only schedules a repaint; paintEvent reads both settings
    // afresh each time, so nothing else needs updating.
    fLookAndFeel->OnChange = [this] { update(); };
}

void TcxTabControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect body = rect();
    const QPalette& colours = palette();

    // NativeStyle wins over Kind: while it is true, Kind is never read.
    if (fLookAndFeel->NativeStyle()) {
        // The body is filled with the window colour first, and the style's tab-widget frame is
        // drawn over it.
        painter.fillRect(body, colours.window());
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(this);
        frame.rect = body;
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
        return;
    }

    switch (fLookAndFeel->Kind()) {
    case lfOffice11: {
        // The Office 2003 blue scheme: a light body shading down to pale blue, with
        // the scheme's blue-grey edge.
        QLinearGradient shade(body.topLeft(), body.bottomLeft());
        shade.setColorAt(0, QColor(0xFC, 0xFD, 0xFE));
        shade.setColorAt(1, QColor(0xD6, 0xE3, 0xF5));
        painter.fillRect(body, shade);
        painter.setPen(QColor(0x7F, 0x9D, 0xB9));
        // QPainter's drawRect with a one-pixel pen covers width+1 by height+1 pixels, so the
        // shrunk rectangle keeps the edge inside the widget: at 289 x 193 it runs from (0,0) to
        // (288,192).
        painter.drawRect(body.adjusted(0, 0, -1, -1));
        break;
    }
    case lfStandard: // raised three-dimensional edge
        painter.fillRect(body, colours.button());
        painter.setPen(colours.color(QPalette::Light));
        // QRect's right and bottom are width-1 and height-1, so these four lines lie on the
        // outermost pixels: light at the top and left, dark at the bottom and right.
        painter.drawLine(body.topLeft(), body.topRight());
        painter.drawLine(body.topLeft(), body.bottomLeft());
        painter.setPen(colours.color(QPalette::Dark));
        painter.drawLine(body.bottomLeft(), body.bottomRight());
        painter.drawLine(body.topRight(), body.bottomRight());
        break;
    case lfFlat:
    case lfUltraFlat: // a single line
        painter.fillRect(body, colours.button());
        // The two kinds differ only in the palette role of the single line.
        painter.setPen(colours.color(fLookAndFeel->Kind() == lfFlat ? QPalette::Dark : QPalette::Mid));
        painter.drawRect(body.adjusted(0, 0, -1, -1));
        break;
    }
}
