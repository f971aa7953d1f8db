// The date an archive's name carries, read in the current locale's short date pattern.
#include "archives/ArchiveStamps.h"
#include "BackupPlan.h"

namespace {
const QString kPrefix = QStringLiteral("backup");
const QString kSuffix = QStringLiteral(".7z");
constexpr int kYearsBefore = 50;
constexpr int kYearsAfter = 49;
} // namespace

TStampCalendar::TStampCalendar(const TFormatSettings& settings, const QDate& today)
    : fSettings(settings), fToday(today)
{
    const QTime noon(12, 0);
    fWritesYear = DateStamp(QDateTime(QDate(2001, 1, 1), noon), settings)
                  != DateStamp(QDateTime(QDate(2002, 1, 1), noon), settings);
}

void TStampCalendar::addYear(int year) const
{
    if (fYearsWritten.contains(year))
        return;
    fYearsWritten.insert(year);
    for (QDate day(year, 1, 1); day.year() == year; day = day.addDays(1)) {
        const QString stamp = DateStamp(QDateTime(day, QTime(12, 0)), fSettings);
        const auto found = fDates.constFind(stamp);
        if (found == fDates.constEnd())
            fDates.insert(stamp, day);
        else if (*found != day)
            fDates[stamp] = QDate();
    }
}

std::optional<QDate> TStampCalendar::DateOf(const QString& stamp) const
{
    // Only the years that could have written this stamp; all of them for a pattern
    // without a year, where one stamp stands for a day of every year (never a date).
    for (int year = fToday.year() - kYearsBefore; year <= fToday.year() + kYearsAfter; ++year) {
        if (!fWritesYear || stamp.contains(QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0'))))
            addYear(year);
    }
    const auto found = fDates.constFind(stamp);
    if (found == fDates.constEnd() || !found->isValid())
        return std::nullopt;
    return *found;
}

std::optional<QString> StampOfArchiveName(const QString& fileName)
{
    if (!fileName.startsWith(kPrefix) || !fileName.endsWith(kSuffix)
        || fileName.size() <= kPrefix.size() + kSuffix.size())
        return std::nullopt;
    return fileName.mid(kPrefix.size(), fileName.size() - kPrefix.size() - kSuffix.size());
}
