#pragma once
// The program's one-line reports on standard error, "<program>: <kind>: <text>", the
// way an unattended run tells what happened. Both programs write through here.
#include <QString>

// Writes "<program file name>: <kind>: <text>" and a line break to stderr at once, the
// text's line breaks turned into blanks so that one report stays one line. kind is
// "error", "warning" or "information".
void WriteTraceLine(const QString& kind, const QString& text);
