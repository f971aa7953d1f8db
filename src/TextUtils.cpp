#include "TextUtils.h"

QString ReplaceChar(const QString& text, const QString& character, const QString& replacement)
{
    if (character.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the BMP is two code units: it is compared whole.
        if (QStringView(text).mid(i, character.size()) == character) {
            result += replacement;
            i += character.size();
        } else {
            result += text[i];
            ++i;
        }
    }
    return result;
}
