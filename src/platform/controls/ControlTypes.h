#pragma once
// Enumerations the control library's components store in a layout.
#include <QObject>

namespace Cx {
Q_NAMESPACE

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)

enum TcxEditVertAlignment { taTopJustify, taBottomJustify, taVCenter };
Q_ENUM_NS(TcxEditVertAlignment)

enum TcxLookAndFeelKind { lfFlat, lfStandard, lfUltraFlat, lfOffice11 };
Q_ENUM_NS(TcxLookAndFeelKind)

// What a progress bar writes on itself: its percentage, its position, or a text of its own.
enum TcxProgressBarTextStyle { cxtsPercent, cxtsPosition, cxtsText };
Q_ENUM_NS(TcxProgressBarTextStyle)

} // namespace Cx

using Cx::TAlignment;
using Cx::TcxEditVertAlignment;
using Cx::TcxLookAndFeelKind;
using Cx::TcxProgressBarTextStyle;
using enum Cx::TAlignment;
using enum Cx::TcxEditVertAlignment;
using enum Cx::TcxLookAndFeelKind;
using enum Cx::TcxProgressBarTextStyle;
