#pragma once
// General text routines.
#include <QString>

// text with every occurrence of character replaced by replacement, compared exactly,
// with case. The walk goes on after each inserted replacement, so inserted text is
// never examined again. An empty character leaves text as it is.
QString ReplaceChar(const QString& text, const QString& character, const QString& replacement);
