#pragma once
// Errors of the system are exceptions that carry a message text; EAbort is the
// silent kind that the standard error report never shows.
// Also the user's date format settings and date formatting by pattern, paths, and the
// program's command line.
#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : Message(std::move(message)), fUtf8(Message.toUtf8()) {}
    const char* what() const noexcept override { return fUtf8.constData(); }

    QString Message;

private:
    QByteArray fUtf8;
};

class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// Date settings of a locale in the pattern language of DateTimeToString.
struct TFormatSettings {
    QString ShortDateFormat = QStringLiteral("m/d/yy");
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QStringList ShortMonthNames; // January first; empty when the locale gave none
    QStringList LongMonthNames;
    QStringList ShortDayNames;   // Sunday first
    QStringList LongDayNames;

    // The settings of a C library locale ("" is the user's, from LC_ALL / LC_TIME /
    // LANG as `date +%x` reads them). A locale that cannot be loaded reads as "C".
    static TFormatSettings Create(const char* localeName = "");

    // The short date pattern and separator for a strftime date format such as
    // nl_langinfo(D_FMT) gives: "%d.%m.%Y" -> "dd/mm/yyyy" with the separator ".".
    // An empty format keeps the defaults "m/d/yy" and "/".
    static TFormatSettings FromDateFormat(const QString& strftimeFormat);
};

// Read from the user's locale once, when the program starts.
extern TFormatSettings FormatSettings;

// Reads FormatSettings again from the user's locale.
void GetFormatSettings();

// Writes dateTime by pattern. Letters in either case: d dd (day), ddd dddd (day name),
// ddddd (the short date pattern), m mm (month; minutes right after an hour),
// mmm mmmm (month name), yy yyyy (year), h hh, n nn, s ss (time), z zzz (milliseconds);
// "/" writes the date separator, ":" the time separator; text in '...' or "..." is
// written as it stands; any other character as well.
QString DateTimeToString(const QString& format, const QDateTime& dateTime,
                         const TFormatSettings& settings);
QString DateTimeToString(const QString& format, const QDateTime& dateTime);

// Paths in Windows form, as the system's own modules keep them: "\" separates, and a
// letter with a colon at the start names a drive (this platform has no other drives).

// The drive of path: its first two characters where they are an ASCII letter and ":"
// ("C:" for "C:\lumo" and for "C:"), else empty ("\lumo", "\\server\share", "name").
QString ExtractFileDrive(const QString& path);

// What follows the last "\" of path, else its drive, else all of it: "firma3" for
// "C:\lumo\firma3", "" for "C:\" and "C:", "x" for "C:x", "name" for "name".
QString ExtractFileName(const QString& path);

// path with a "\" at its end: the one it has, else one added.
QString IncludeTrailingPathDelimiter(const QString& path);

// path without its final "\", if it has one; a root keeps it: a drive's ("C:\") and
// the lone "\". One "\" goes, not a run of them.
QString ExcludeTrailingPathDelimiter(const QString& path);

// Paths on the host, where "/" separates: a file's host path as text, or its bytes.
namespace host {

// The running program's file, its host path as the system names it (the link
// /proc/self/exe), in the bytes it has on disk; empty where that cannot be read.
QByteArray ProgramPath();

// What follows the last "/" of path, or all of it.
template <class Path>
Path ExtractFileName(const Path& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The directory of path as dirname(3) gives it for a path without a trailing "/":
// all before the last "/", "/" for a file in the root, "." for a name without "/".
template <class Path>
Path ExtractFileDir(const Path& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return Path(".");
    return slash == 0 ? Path("/") : path.left(slash);
}

// path with a "/" at its end: the one it has, else one added.
template <class Path>
Path IncludeTrailingPathDelimiter(const Path& path)
{
    return path.endsWith('/') ? path : path + '/';
}

} // namespace host

// The program's command-line arguments; ParamStr(0) is the program. By default those
// the QCoreApplication kept (its own options taken out); the program entry may hand
// over its own decoding, and tests their own list.
void SetCommandLine(const QStringList& arguments);
int ParamCount();                // arguments after the program's name
QString ParamStr(int index);     // empty when there is no such argument
