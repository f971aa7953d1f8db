#include "archives/ArchiveStamps.h"
#include "BackupPlan.h"

namespace {
const QString kPrefix = QStringLiteral("backup");
const QString kSuffix = QStringLiteral(".7z");
constexpr int kYearsBefore = 50;
constexpr int kYearsAfter = 49;
} // namespace

TStampCalendar::TStampCalendar(const TFormatSettings& settings, const QDate& today) : fToday(today)
{
    // About 36,500 dates: a few tens of milliseconds, once per run, and the names read
    // back are exactly those DateStamp writes, whatever the pattern.
    const QDate last(today.year() + kYearsAfter, 12, 31);
    fDates.reserve(40000);
    for (QDate day(today.year() - kYearsBefore, 1, 1); day <= last; day = day.addDays(1)) {
        const QString stamp = DateStamp(QDateTime(day, QTime(12, 0)), settings);
        const auto found = fDates.constFind(stamp);
        if (found == fDates.constEnd())
            fDates.insert(stamp, day);
        else if (*found != day)
            fDates[stamp] = QDate();
    }
}

std::optional<QDate> TStampCalendar::DateOf(const QString& stamp) const
{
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
