#pragma once
// The program's one-line reports on standard error, "<program>: <kind>: <text>", the
// way an unattended run tells what happened. Both programs write through here.
#include <QString>

// Writes "<program file name>: <kind>: <text>" and a line break to stderr at once, the
// text's line breaks turned into blanks so that one report stays one line. kind is
// "error", "warning" or "information". When stderr is the journal (JOURNAL_STREAM names
// its device and inode, as systemd sets it), the line starts with its syslog priority:
// "<3>" for an error, "<4>" for a warning, "<6>" for anything else.
void WriteTraceLine(const QString& kind, const QString& text);
