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
