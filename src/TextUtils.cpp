// General text routines.
#include "TextUtils.h"

QString ReplaceChar(const QString& text, const QString& character, const QString& replacement)
{
    // An empty search text would put replacement between every two characters.
    if (character.isEmpty())
        return text;
    return QString(text).replace(character, replacement, Qt::CaseSensitive);
}
