// The run-time library's services: exceptions, path routines, date formatting.
#include "platform/sysutils/SysUtils.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <optional>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One piece of a strftime date format: a conversion (its letter, flags stripped) or
// a literal character.
struct FormatPiece {
    QChar conversion; // null for a literal
    QChar literal;
    bool unpadded = false; // "%-d", "%e", "%_d": no leading zero
};

// Splits a strftime format into pieces: "%-d.%m.%Y" gives d (unpadded), literal '.', m, literal
// '.', Y.
QList<FormatPiece> parseStrftime(const QString& format)
{
    QList<FormatPiece> pieces;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A '%' at the very end is kept as a literal; a '%' whose flags or width run to the end
        // adds nothing, because of the break below.
        if (c != u'%' || i + 1 == format.size()) {
            pieces.append({QChar(), c});
            continue;
        }
        FormatPiece piece;
        ++i;
        // glibc flags and field width, then the E and O modifiers.
        while (i < format.size() && QStringView(u"-_0^#").contains(format[i])) {
            // The last of '-', '_' and '0' decides: "%-0d" is padded and "%0-d" is not. '^' and
            // '#' are skipped with no effect.
            if (format[i] == u'-' || format[i] == u'_')
                piece.unpadded = true;
            if (format[i] == u'0')
                piece.unpadded = false;
            ++i;
        }
        // A field width such as "%10d" is skipped, since its digits have no pattern equivalent.
        while (i < format.size() && format[i].isDigit())
            ++i;
        while (i < format.size() && (format[i] == u'E' || format[i] == u'O'))
            ++i;
        if (i == format.size())
            break;
        piece.conversion = format[i];
        // %e is the space-padded day, so it counts as unpadded even without a flag.
        if (piece.conversion == u'e')
            piece.unpadded = true;
        pieces.append(piece);
    }
    return pieces;
}

// The pattern letters of one conversion; empty for a conversion that is not a date field.
QString patternOf(const FormatPiece& piece)
{
    // Only day and month heed unpadded; the week-based years %g and %G map to the same letters as
    // %y and %Y.
    switch (piece.conversion.unicode()) {
    case u'd': case u'e': return piece.unpadded ? QStringLiteral("d") : QStringLiteral("dd");
    case u'm': return piece.unpadded ? QStringLiteral("m") : QStringLiteral("mm");
    case u'y': case u'g': return QStringLiteral("yy");
    case u'Y': case u'G': return QStringLiteral("yyyy");
    case u'b': case u'h': return QStringLiteral("mmm");
    case u'B': return QStringLiteral("mmmm");
    case u'a': return QStringLiteral("ddd");
    case u'A': return QStringLiteral("dddd");
    default: return {};
    }
}

// Composite conversions spelt out, "%C%y" read as the four-digit year, and conversions
// with no date meaning dropped; what remains are date fields and literal characters.
QList<FormatPiece> expanded(const QList<FormatPiece>& pieces)
{
    QList<FormatPiece> result;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const FormatPiece& piece = pieces[i];
        switch (piece.conversion.unicode()) {
        // A literal is kept as it is.
        case 0:
            result.append(piece);
            break;
        case u'F': result += parseStrftime(QStringLiteral("%Y-%m-%d")); break;
        // %D and %x are both spelt as the US form "%m/%d/%y".
        case u'D': case u'x': result += parseStrftime(QStringLiteral("%m/%d/%y")); break;
        case u'%': result.append({QChar(), u'%'}); break;
        case u't': result.append({QChar(), u'\t'}); break;
        // %n is a newline in strftime; here it becomes a space.
        case u'n': result.append({QChar(), u' '}); break;
        // %C (the century) on its own has no pattern and is dropped. "%C%y" together becomes one
        // four-digit year piece, and the %y is consumed with it.
        case u'C':
            if (i + 1 < pieces.size() && pieces[i + 1].conversion == u'y') {
                result.append({u'Y', QChar()});
                ++i;
            }
            break;
        // Any other conversion, such as %H or %Z, is dropped when patternOf has no letters for it.
        default:
            if (!patternOf(piece).isEmpty())
                result.append(piece);
            break;
        }
    }
    return result;
}

// The date separator: the first literal between two fields that is neither a letter
// nor a digit; "/" when there is none.
QChar separatorOf(const QList<FormatPiece>& pieces)
{
    const auto isField = [](const FormatPiece& p) { return !p.conversion.isNull(); };
    const auto firstField = std::find_if(pieces.begin(), pieces.end(), isField);
    // base() of the reverse iterator points one past the last field, so only literals between the
    // first and last field are looked at: in "(%d-%m-%Y)" the brackets lie outside, and '-' is
    // chosen.
    const auto lastField = std::find_if(pieces.rbegin(), pieces.rend(), isField).base();
    for (auto piece = firstField; piece < lastField; ++piece) {
        if (!isField(*piece) && !piece->literal.isLetterOrNumber())
            return piece->literal;
    }
    // Reached by a format with a single field such as "%Y", or with only letters and digits
    // between its fields.
    return u'/';
}

// Literal characters that DateTimeToString would read as pattern letters, quotes or
// the separator mark are quoted.
bool needsQuoting(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII letters are quoted, because formatted() matches only ASCII pattern letters.
    return (u < 128 && QChar::isLetter(u)) || u == u'"' || u == u'\'' || u == u'/' || u == u':';
}

// Decodes text in the locale's own code set (all the test and user locales are UTF-8).
QString fromLocale(const char* text, locale_t locale)
{
    const QByteArray codeSet = nl_langinfo_l(CODESET, locale);
    // ANSI_X3.4-1968 is glibc's name for ASCII, a subset of UTF-8; any other code set is read as
    // Latin-1.
    if (codeSet == "UTF-8" || codeSet == "ANSI_X3.4-1968")
        return QString::fromUtf8(text);
    return QString::fromLatin1(text);
}

QStringList namesOf(locale_t locale, nl_item first, int count)
{
    QStringList names;
    // The names are read as consecutive items starting at first, so first + i gives the i-th month
    // or day.
    for (int i = 0; i < count; ++i)
        names.append(fromLocale(nl_langinfo_l(first + i, locale), locale));
    return names;
}

QString padded(int value, int width)
{
    // padded(7, 2) gives "07"; a value wider than width is not cut.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString nameOf(const QStringList& names, int index, const QString& fallback)
{
    // An out-of-range index or an empty locale name falls back to fallback.
    return index >= 0 && index < names.size() && !names[index].isEmpty() ? names[index] : fallback;
}

} // namespace

TFormatSettings TFormatSettings::FromDateFormat(const QString& strftimeFormat)
{
    TFormatSettings settings;
    const QList<FormatPiece> pieces = expanded(parseStrftime(strftimeFormat));
    // A format with no date field, such as one holding only "%H:%M", leaves the default settings.
    const bool hasField = std::any_of(pieces.begin(), pieces.end(),
                                      [](const FormatPiece& p) { return !p.conversion.isNull(); });
    if (!hasField)
        return settings;

    settings.DateSeparator = separatorOf(pieces);
    QString pattern;
    bool quoting = false;
    for (const FormatPiece& piece : pieces) {
        // A literal is quoted when it is an ASCII letter, an apostrophe or a ':' other than the
        // separator. A '"' gets its own branch and is written as '"' inside single quotes, since
        // formatted() ends a quoted run at the same character that opened it.
        const bool quote = piece.conversion.isNull() && piece.literal != settings.DateSeparator
                           && needsQuoting(piece.literal) && piece.literal != u'"';
        // A run of quotable literals shares one pair of double quotes, which is closed as soon as
        // a piece that needs none follows.
        if (quoting && !quote) {
            pattern += u'"';
            quoting = false;
        }
        if (!piece.conversion.isNull()) {
            pattern += patternOf(piece);
        } else if (piece.literal == settings.DateSeparator) {
            // The separator is always written as '/', which formatted() turns back into
            // DateSeparator: "%d.%m.%Y" gives separator '.' and pattern "dd/mm/yyyy".
            pattern += u'/';
        } else if (piece.literal == u'"') {
            pattern += QStringLiteral("'\"'");
        } else {
            if (quote && !quoting) {
                pattern += u'"';
                quoting = true;
            }
            pattern += piece.literal;
        }
    }
    if (quoting)
        pattern += u'"';
    settings.ShortDateFormat = pattern;
    return settings;
}

TFormatSettings TFormatSettings::Create(const char* localeName)
{
    // LC_CTYPE is taken with LC_TIME so that CODESET reports the locale's own encoding to
    // fromLocale. An unknown name falls back to C, and if even that fails the default settings
    // stand.
    locale_t locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, localeName, locale_t(0));
    if (!locale)
        locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", locale_t(0));
    if (!locale)
        return {};
    TFormatSettings settings = FromDateFormat(fromLocale(nl_langinfo_l(D_FMT, locale), locale));
    const QString timeSeparator = fromLocale(nl_langinfo_l(T_FMT, locale), locale);
    // The time separator is the character just before %M in T_FMT: "%H:%M:%S" gives ':'. When %M
    // starts the format, or follows a letter or digit, the default is kept.
    if (const qsizetype minute = timeSeparator.indexOf(QStringLiteral("%M")); minute > 0
        && !timeSeparator[minute - 1].isLetterOrNumber())
        settings.TimeSeparator = timeSeparator[minute - 1];
    settings.ShortMonthNames = namesOf(locale, ABMON_1, 12);
    settings.LongMonthNames = namesOf(locale, MON_1, 12);
    settings.ShortDayNames = namesOf(locale, ABDAY_1, 7);
    settings.LongDayNames = namesOf(locale, DAY_1, 7);
    // The locale is freed only after every nl_langinfo_l result has been copied into a QString,
    // because those strings belong to the locale.
    freelocale(locale);
    return settings;
}

// Built once during static initialisation; GetFormatSettings rebuilds it with the same call.
TFormatSettings FormatSettings = TFormatSettings::Create();

void GetFormatSettings()
{
    FormatSettings = TFormatSettings::Create();
}

namespace {

// "ddddd" writes the short date pattern, once: a pattern that names itself stops there.
QString formatted(const QString& format, const QDateTime& dateTime, const TFormatSettings& settings,
                  bool expandShortDate)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // dayOfWeek runs from Monday 1 to Sunday 7; % 7 maps Sunday to 0, matching the names read from
    // ABDAY_1 and DAY_1, which start at Sunday.
    const int weekday = date.dayOfWeek() % 7; // Sunday 0
    QString result;
    bool afterHour = false; // "m" right after an hour means minutes
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        // Text in single or double quotes is copied without its quotes; an unclosed quote runs to
        // the end of the format.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            result += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar letter = c.toLower();
        qsizetype count = 1;
        // A run of one letter, in either case, forms one field: "dd" is the two-digit day and
        // "DDDD" the long day name.
        while (i + count < format.size() && format[i + count].toLower() == letter)
            ++count;
        bool field = true;
        switch (letter.unicode()) {
        // Five or more d's write ShortDateFormat. The nested call passes false, so a short date
        // pattern that itself holds "ddddd" writes nothing there instead of recursing without end.
        case u'd':
            if (count == 1) result += QString::number(date.day());
            else if (count == 2) result += padded(date.day(), 2);
            else if (count == 3) result += nameOf(settings.ShortDayNames, weekday, date.toString(u"ddd"));
            else if (count == 4) result += nameOf(settings.LongDayNames, weekday, date.toString(u"dddd"));
            else if (expandShortDate) result += formatted(settings.ShortDateFormat, dateTime, settings, false);
            break;
        case u'm':
            // After an hour field, "m" or "mm" means minutes. The ':' is not a field and leaves
            // the flag set, so "h:m" at 09:05 gives "9:5"; "mmm" is still a month name.
            if (afterHour && count <= 2) {
                result += count == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            } else if (count == 1) {
                result += QString::number(date.month());
            } else if (count == 2) {
                result += padded(date.month(), 2);
            } else if (count == 3) {
                result += nameOf(settings.ShortMonthNames, date.month() - 1, date.toString(u"MMM"));
            } else {
                result += nameOf(settings.LongMonthNames, date.month() - 1, date.toString(u"MMMM"));
            }
            break;
        case u'y':
            // Two or fewer y's give the last two digits and more give four: year 305 gives "05" or
            // "0305".
            result += count <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case u'h':
            result += count == 1 ? QString::number(time.hour()) : padded(time.hour(), 2);
            break;
        case u'n':
            result += count == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            break;
        case u's':
            result += count == 1 ? QString::number(time.second()) : padded(time.second(), 2);
            break;
        case u'z':
            result += count == 1 ? QString::number(time.msec()) : padded(time.msec(), 3);
            break;
        default:
            field = false;
            // Any other character counts as one piece: '/' and ':' are replaced by the settings'
            // separators, and everything else is copied.
            count = 1;
            if (c == u'/')
                result += settings.DateSeparator;
            else if (c == u':')
                result += settings.TimeSeparator;
            else
                result += c;
            break;
        }
        // Only fields change the flag, and any field but an hour clears it: in "hh:ss:mm" the
        // final "mm" is the month again.
        if (field)
            afterHour = letter == u'h';
        i += count;
    }
    return result;
}

} // namespace

QString DateTimeToString(const QString& format, const QDateTime& dateTime,
                         const TFormatSettings& settings)
{
    return formatted(format, dateTime, settings, true);
}

QString DateTimeToString(const QString& format, const QDateTime& dateTime)
{
    return DateTimeToString(format, dateTime, FormatSettings);
}

namespace {
std::optional<QStringList>& commandLine()
{
    static std::optional<QStringList> arguments;
    return arguments;
}

QStringList currentCommandLine()
{
    // A list given through SetCommandLine takes precedence over the application's own arguments.
    return commandLine() ? *commandLine() : QCoreApplication::arguments();
}
} // namespace

void SetCommandLine(const QStringList& arguments)
{
    commandLine() = arguments;
}

int ParamCount()
{
    // The program name at index 0 is not counted, and an empty list gives 0 rather than -1.
    return std::max<int>(0, int(currentCommandLine().size()) - 1);
}

QString ParamStr(int index)
{
    // value() gives an empty string for an index outside the list.
    return currentCommandLine().value(index);
}

QString ExtractFileDrive(const QString& path)
{
    // Only an ASCII letter followed by ':' counts as a drive: "C:\dir" gives "C:", while UNC and
    // relative paths give none.
    if (path.size() >= 2 && path[1] == u':' && path[0].unicode() < 128 && path[0].isLetter())
        return path.left(2);
    return {};
}

QString ExtractFileName(const QString& path)
{
    // Only '\' separates: "C:\dir\a.txt" gives "a.txt", and "C:a.txt" has its drive dropped, also
    // giving "a.txt".
    const qsizetype separator = path.lastIndexOf(u'\\');
    if (separator >= 0)
        return path.mid(separator + 1);
    return path.mid(ExtractFileDrive(path).size());
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    return path.endsWith(u'\\') ? path : path + u'\\';
}

QString ExcludeTrailingPathDelimiter(const QString& path)
{
    // A drive root and a lone "\" keep their delimiter: "C:\" stays as it is, while "C:\dir\"
    // becomes "C:\dir".
    if (!path.endsWith(u'\\') || path == ExtractFileDrive(path) + u'\\')
        return path;
    return path.chopped(1);
}

QByteArray host::ProgramPath()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink truncates silently and adds no terminator, so a length that fills the buffer is
    // treated as possibly cut.
    if (length <= 0 || size_t(length) == sizeof path)
        return {}; // unreadable, or cut short
    QByteArray program(path, length);
    // A program replaced while it runs (a package upgrade) reads "<path> (deleted)": its
    // name and directory are still those of the path.
    static constexpr QByteArrayView deleted = " (deleted)";
    struct stat status;
    // The suffix is removed only when no file exists under the full name, so a file whose name
    // really ends in " (deleted)" keeps it.
    if (program.endsWith(deleted) && ::stat(program.constData(), &status) != 0)
        program.chop(deleted.size());
    return program;
}
