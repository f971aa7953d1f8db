#pragma once
// Errors of the system are exceptions that carry a message text; EAbort is the
// silent kind that the standard error report never shows.
// Also the user's date format settings and date formatting by pattern.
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

// path with a "\" at its end: the one it has, else one added.
QString IncludeTrailingPathDelimiter(const QString& path);

// The program's command-line arguments; ParamStr(0) is the program. By default those
// the QCoreApplication kept (its own options taken out); the program entry may hand
// over its own decoding, and tests their own list.
void SetCommandLine(const QStringList& arguments);
int ParamCount();                // arguments after the program's name
QString ParamStr(int index);     // empty when there is no such argument
