#pragma once
// The date an archive's name carries. The backup names its archive "backup" + the short
// date by the user's pattern with "/" and "\" removed; reading a name back is the same
// rule run the other way, so only names the rule can write are ever read as dated.
#include "platform/sysutils/SysUtils.h"
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

class TStampCalendar {
public:
    // The stamps the pattern writes for the century window around today: two-digit
    // years fall within 50 years before today's year and 49 after.
    TStampCalendar(const TFormatSettings& settings, const QDate& today);

    // The one date whose stamp this is; none for a stamp that no date of the window
    // writes, or that two dates write (a pattern such as "d/m/yy": "11226").
    std::optional<QDate> DateOf(const QString& stamp) const;

    const QDate& Today() const { return fToday; }

private:
    void addYear(int year) const;

    TFormatSettings fSettings;
    QDate fToday;
    bool fWritesYear = true;
    // Years are written out when a stamp first asks for them: a stamp of a date holds
    // the last two digits of its year wherever the pattern writes one.
    mutable QSet<int> fYearsWritten;
    mutable QHash<QString, QDate> fDates; // an invalid date marks a stamp two dates share
};

// "backup" + stamp + ".7z" (the name's own case) -> stamp; none for any other name.
std::optional<QString> StampOfArchiveName(const QString& fileName);
