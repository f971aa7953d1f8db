// The look-and-feel controller of the control library's controls.
#include "platform/controls/LookAndFeel.h"

void TcxLookAndFeel::SetKind(TcxLookAndFeelKind value)
{
    fKind = value;
    Changed();
}

void TcxLookAndFeel::SetNativeStyle(bool value)
{
    fNativeStyle = value;
    Changed();
}
