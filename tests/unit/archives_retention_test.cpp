// The retention rules, from sets of archive dates to the set kept, and the names that
// carry those dates.
#include "archives/ArchiveStamps.h"
#include "archives/Company.h"
#include "archives/Retention.h"
#include "support/ArchiveTestKit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parses an ISO date such as "2026-12-13". A string Qt cannot read gives an invalid QDate.
QDate d(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// Gives every step-th day from first up to last, both ends included. step must be positive, or the
// loop never ends. Example: ("2026-11-15", "2026-12-13", 3) gives Nov 15, 18, 21, 24, 27, 30 and
// Dec 3, 6, 9, 12; the next day, Dec 15, is past the last.
std::vector<QDate> everyDay(const char* first, const char* last, int step = 1)
{
    std::vector<QDate> dates;
    for (QDate day = d(first); day <= d(last); day = day.addDays(step))
        dates.push_back(day);
    return dates;
}

// The kept dates, and the reasons of each, as "2026-12-13 newest,daily".
QStringList kept(const std::vector<QDate>& dates, const TRetentionPolicy& policy, const QDate& today)
{
    QStringList lines;
    // The lines come in the order ApplyRetention returns its decisions, newest first as
    // DecidesOnEveryDateNewestFirst checks. Dropped dates leave no line.
    for (const TRetentionDecision& decision : ApplyRetention(dates, policy, today))
        if (decision.Keep())
            lines.append(decision.Date.toString(Qt::ISODate) + u' ' + decision.Reasons.join(u','));
    return lines;
}

// One table row. Judging by the reasons the cases expect, the policy's three counts are daily,
// weekly and monthly periods, in that order.
struct RetentionCase {
    const char* name;
    std::vector<QDate> dates;
    TRetentionPolicy policy;
    QDate today;
    QStringList expected;
};

// With gappy, daily 3 keeps Dec 12, 9 and 6, the three newest days that have an archive. Monthly 3
// keeps December's newest (Dec 12), then November's (Nov 30), then skips the empty October and
// keeps September's newest (Sep 30).
TEST(Retention, KeepsTheNewestOfEachOfTheLastPeriodsThatHaveAnArchive)
{
    // Gaps: archives every third day from mid-November; nothing in October 2026.
    std::vector<QDate> gappy = everyDay("2026-11-15", "2026-12-13", 3);
    // These two dates give September two archives, so only the later one, Sep 30, can be the
    // month's newest; Sep 2 is never kept.
    gappy.push_back(d("2026-09-30"));
    gappy.push_back(d("2026-09-02"));

    // Besides the rules, the newest archive is always kept as "newest", and an archive dated today
    // is kept as "today". In the case with dates Dec 13, 14 and 10 and today Dec 13, the future
    // Dec 14 is the newest and December's monthly pick. Dec 13 is kept only as today, and Dec 10
    // is dropped.
    const RetentionCase cases[] = {
        {"daily over gaps counts days with an archive, not calendar days",
         gappy, {3, 0, 0}, d("2026-12-14"),
         {"2026-12-12 newest,daily", "2026-12-09 daily", "2026-12-06 daily"}},
        {"monthly skips a month without archives and keeps each month's newest",
         gappy, {0, 0, 3}, d("2026-12-14"),
         {"2026-12-12 newest,monthly", "2026-11-30 monthly", "2026-09-30 monthly"}},
        {"weekly: ISO weeks, Monday to Sunday",
         everyDay("2026-11-23", "2026-12-13"), {0, 2, 0}, d("2026-12-13"),
         // 2026-12-13 is a Sunday: its week began on the 7th; the week before ends on the 6th
         {"2026-12-13 newest,today,weekly", "2026-12-06 weekly"}},
        {"ISO week 53 of 2026 spans the year boundary as one week",
         everyDay("2026-12-20", "2027-01-05"), {0, 3, 0}, d("2027-01-05"),
         // week 2 of 2027 from Jan 4; week 53 of 2026 is Dec 28 to Jan 3; week 52 ends Dec 27
         {"2027-01-05 newest,today,weekly", "2027-01-03 weekly", "2026-12-27 weekly"}},
        {"a year boundary for months",
         everyDay("2026-12-29", "2027-01-02"), {0, 0, 2}, d("2027-01-02"),
         {"2027-01-02 newest,today,monthly", "2026-12-31 monthly"}},
        {"rules are ORed, one archive counts for several",
         everyDay("2025-01-01", "2026-12-31", 7), {2, 2, 2}, d("2027-01-01"),
         {"2026-12-30 newest,daily,weekly,monthly", "2026-12-23 daily,weekly", "2026-11-25 monthly"}},
        {"two years of nightly archives, twelve months and seven days",
         everyDay("2025-01-01", "2026-12-31"), {7, 0, 12}, d("2026-12-31"),
         {"2026-12-31 newest,today,daily,monthly", "2026-12-30 daily", "2026-12-29 daily", "2026-12-28 daily",
          "2026-12-27 daily", "2026-12-26 daily", "2026-12-25 daily", "2026-11-30 monthly", "2026-10-31 monthly",
          "2026-09-30 monthly", "2026-08-31 monthly", "2026-07-31 monthly", "2026-06-30 monthly",
          "2026-05-31 monthly", "2026-04-30 monthly", "2026-03-31 monthly", "2026-02-28 monthly",
          "2026-01-31 monthly"}},
        {"the newest and today's are kept even when no rule would",
         {d("2026-12-13"), d("2026-12-14"), d("2026-12-10")}, {0, 0, 1}, d("2026-12-13"),
         {"2026-12-14 newest,monthly", "2026-12-13 today"}},
        {"more periods asked than there are archives keeps them all",
         {d("2026-01-01"), d("2026-06-01")}, {10, 10, 10}, d("2026-12-13"),
         {"2026-06-01 newest,daily,weekly,monthly", "2026-01-01 daily,weekly,monthly"}},
        {"no archives, nothing to decide", {}, {1, 1, 1}, d("2026-12-13"), {}},
    };
    for (const RetentionCase& c : cases) {
        // Names the failing case in the gtest output, since every case shares one EXPECT line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kept(c.dates, c.policy, c.today), c.expected);
    }
}

TEST(Retention, DecidesOnEveryDateNewestFirst)
{
    // The dates go in out of order and come back sorted, newest first: March, February, January.
    // Daily 1 keeps only March; no date matches today, Dec 13, so February and January are
    // dropped.
    const std::vector<TRetentionDecision> decisions =
        ApplyRetention({d("2026-01-01"), d("2026-03-01"), d("2026-02-01")}, {1, 0, 0}, d("2026-12-13"));
    // ASSERT stops the test here, so the indexing below never reads past a shorter result.
    ASSERT_EQ(decisions.size(), 3u);
    EXPECT_EQ(decisions[0].Date, d("2026-03-01"));
    EXPECT_EQ(decisions[1].Date, d("2026-02-01"));
    EXPECT_FALSE(decisions[1].Keep());
    EXPECT_FALSE(decisions[2].Keep());
}

// Sets only the date pattern and the separator; every other field keeps its default.
TFormatSettings settingsOf(const char* pattern, char16_t separator)
{
    TFormatSettings settings;
    settings.ShortDateFormat = QString::fromLatin1(pattern);
    settings.DateSeparator = QChar(separator);
    return settings;
}

// The stamp is the short date with "/" and "\\" taken out, while "." and "-" stay. Two-digit years
// fall in a window around today: with today in 2026, "76" reads as 1976 and "75" as 2075. A stamp
// that fits the pattern in two ways gives no date. For example, "11226" under d/m/yy could be
// 1/12/26 or 11/2/26.
TEST(StampCalendar, ReadsBackExactlyTheStampsTheBackupWrites)
{
    struct Case {
        const char* name;
        TFormatSettings settings;
        const char* stamp;
        std::optional<QDate> date;
    };
    // Fixes the two-digit-year window, so these cases give the same result on any day they are
    // run.
    const QDate today = d("2026-12-13");
    const Case cases[] = {
        {"pt_BR", settingsOf("dd/mm/yyyy", u'/'), "13122026", d("2026-12-13")},
        {"C locale, two-digit year", settingsOf("mm/dd/yy", u'/'), "121326", d("2026-12-13")},
        {"dots stay in the stamp", settingsOf("dd/mm/yyyy", u'.'), "13.12.2026", d("2026-12-13")},
        {"a backslash separator is removed", settingsOf("dd/mm/yyyy", u'\\'), "13122026", d("2026-12-13")},
        {"ISO with hyphens", settingsOf("yyyy-mm-dd", u'-'), "2026-12-13", d("2026-12-13")},
        {"no such day", settingsOf("dd/mm/yyyy", u'/'), "31022026", std::nullopt},
        {"not a date at all", settingsOf("dd/mm/yyyy", u'/'), "notas", std::nullopt},
        {"another pattern's stamp", settingsOf("dd/mm/yyyy", u'/'), "121326", std::nullopt},
        {"one-digit fields read two ways", settingsOf("d/m/yy", u'/'), "11226", std::nullopt},
        {"one-digit fields read one way", settingsOf("d/m/yy", u'/'), "131226", d("2026-12-13")},
        {"two-digit years: 50 years back", settingsOf("dd/mm/yy", u'/'), "010176", d("1976-01-01")},
        {"two-digit years: 49 years ahead", settingsOf("dd/mm/yy", u'/'), "311275", d("2075-12-31")},
        {"a leap day", settingsOf("dd/mm/yyyy", u'/'), "29022028", d("2028-02-29")},
        {"no leap day", settingsOf("dd/mm/yyyy", u'/'), "29022027", std::nullopt},
        {"a pattern without a year names a day of every year", settingsOf("dd/mm", u'/'), "1312", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh calendar from its own settings and the fixed today.
        EXPECT_EQ(TStampCalendar(c.settings, today).DateOf(QString::fromLatin1(c.stamp)), c.date);
    }
}

TEST(StampOfArchiveName, OnlyTheWholeNameBackupStamp7z)
{
    // Only a name that is exactly lowercase "backup", a stamp and ".7z" gives a stamp. The stamp
    // itself is not checked here to be a date.
    EXPECT_EQ(StampOfArchiveName(QStringLiteral("backup13122026.7z")), QStringLiteral("13122026"));
    for (const char* name : {"backup.7z", "Backup13122026.7z", "backup13122026.7z.tmp", "xbackup13122026.7z",
                             "backup13122026.zip", ".backup13122026.7z~12~abcdef.tmp"})
        EXPECT_EQ(StampOfArchiveName(QString::fromLatin1(name)), std::nullopt) << name;
}

TEST(ListCompanyArchives, OnlyRegularFilesDirectlyInTheDirectoryWhoseStampIsADate)
{
    // makeDirectory takes the Windows path and returns the matching host path, which the symlink
    // below is built on.
    testkit::TempWinePrefix prefix;
    const QString directory = QStringLiteral("C:\\lumo\\firma3");
    const QByteArray host = prefix.makeDirectory(directory);
    prefix.writeFile(directory + QStringLiteral("\\backup13122026.7z"), "newest");
    prefix.writeFile(directory + QStringLiteral("\\backup01122026.7z"), "older");
    // These two match the name pattern, but their stamps are no date under dd/mm/yyyy. They are
    // listed as Undated, not dropped.
    prefix.writeFile(directory + QStringLiteral("\\backup-notas.7z"), "not dated");
    prefix.writeFile(directory + QStringLiteral("\\backup31022026.7z"), "no such day");
    // A temporary suffix, a file in a subfolder and a directory named like an archive are all left
    // out of both lists.
    prefix.writeFile(directory + QStringLiteral("\\backup12122026.7z.tmp"), "temporary");
    prefix.writeFile(directory + QStringLiteral("\\sub\\backup11122026.7z"), "in a subfolder");
    prefix.makeDirectory(directory + QStringLiteral("\\backup10122026.7z"));
    // A symbolic link to an existing archive, with a name whose stamp is a valid date. The
    // expected lists leave it out.
    ASSERT_EQ(::symlink((host + "/backup01122026.7z").constData(), (host + "/backup09122026.7z").constData()), 0);

    TCompany company;
    company.Directory = directory;
    company.HostDirectory = host;
    const TArchiveListing listing =
        ListCompanyArchives(company, TStampCalendar(settingsOf("dd/mm/yyyy", u'/'), d("2026-12-13")));
    QStringList dated, undated;
    for (const TCompanyArchive& archive : listing.Dated)
        dated.append(archive.FileName + u' ' + archive.Date.toString(Qt::ISODate) + u' ' + archive.DisplayPath);
    for (const TCompanyArchive& archive : listing.Undated)
        undated.append(archive.FileName);
    // Dated comes newest first: Dec 13 before Dec 1. DisplayPath is the Windows path of the
    // company directory plus the file name.
    EXPECT_EQ(dated, QStringList({"backup13122026.7z 2026-12-13 C:\\lumo\\firma3\\backup13122026.7z",
                                  "backup01122026.7z 2026-12-01 C:\\lumo\\firma3\\backup01122026.7z"}));
    EXPECT_EQ(undated, QStringList({"backup-notas.7z", "backup31022026.7z"}));
    // 6 is the length in bytes of "newest", the content written at backup13122026.7z.
    EXPECT_EQ(listing.Dated.front().Size, 6u);
}

} // namespace
