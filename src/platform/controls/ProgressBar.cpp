// The control library's progress bar, with its own text.
#include "platform/controls/ProgressBar.h"

#include <algorithm>
#include <cmath>

namespace {
// Qt's bar counts in integers: the range in hundredths keeps fractional positions.
constexpr double kSteps = 100;

int toSteps(double value) { return static_cast<int>(std::lround(value * kSteps)); }
} // namespace

void TcxProgressBarProperties::SetMax(double value)
{
    fMax = value;
    Changed();
}

void TcxProgressBarProperties::SetMin(double value)
{
    fMin = value;
    Changed();
}

void TcxProgressBarProperties::SetShowText(bool value)
{
    fShowText = value;
    Changed();
}

void TcxProgressBarProperties::SetShowTextStyle(TcxProgressBarTextStyle value)
{
    fShowTextStyle = value;
    Changed();
}

void TcxProgressBarProperties::SetText(const QString& value)
{
    fText = value;
    Changed();
}

TcxProgressBar::TcxProgressBar(QWidget* parent)
    : QProgressBar(parent), TControl(this), fProperties(new TcxProgressBarProperties(this))
{
    resize(121, 21);
    setAlignment(Qt::AlignCenter);
    fProperties->OnChange = [this] { ApplyProperties(); };
    ApplyProperties();
}

void TcxProgressBar::SetPosition(double value)
{
    const double low = fProperties->Min();
    const double high = std::max(low, fProperties->Max());
    fPosition = std::clamp(value, low, high);
    setValue(toSteps(fPosition));
    update(); // the text may change although the value in steps does not
}

void TcxProgressBar::ApplyProperties()
{
    setRange(toSteps(fProperties->Min()), std::max(toSteps(fProperties->Min()), toSteps(fProperties->Max())));
    setTextVisible(fProperties->ShowText());
    // The format for those who read it; text() below decides what is drawn, since
    // the format would take "%p", "%v" or "%m" in a text as placeholders.
    setFormat(fProperties->ShowTextStyle() == cxtsText ? fProperties->Text() : QStringLiteral("%p%"));
    SetPosition(fPosition);
    update();
}

QString TcxProgressBar::text() const
{
    switch (fProperties->ShowTextStyle()) {
    case cxtsPercent: break;
    case cxtsPosition: return QString::number(fPosition);
    case cxtsText: return fProperties->Text();
    }
    return QProgressBar::text();
}
