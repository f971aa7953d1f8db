#pragma once
// The wait window and the version-text routines.
#include <QString>

// The file's version as "major.minor.release.build"; empty text when the file has no
// version record, is not a program file, cannot be read or does not exist.
QString GetFileVersionText(const QString& fileName);
// GetFileVersionText of the running program's own file.
QString GetExeVersionText();
