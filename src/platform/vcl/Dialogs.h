#pragma once
// The standard message dialogs. Each also leaves one line on standard error, so that
// an unattended run keeps a trace of what it showed:
//     <program file name>: information: <text>
//     <program file name>: error: <text>
// In a windowless run (Vcl::Windowless()) that line is all: no box, and the call returns
// at once as if OK had been pressed.
#include "platform/sysutils/TraceLine.h"
#include <QString>

// The information dialog: caption "Information", information icon, the text, one "OK"
// button that is the default; Esc and the close box dismiss it. Modal, centred on the
// screen; returns when the user has closed it.
void ShowInformation(const QString& text);

// The error box of the standard error report: error icon, the text as given, one "OK"
// button, the caption given. Modal, centred; returns when the user has closed it.
void ShowErrorBox(const QString& text, const QString& caption);
