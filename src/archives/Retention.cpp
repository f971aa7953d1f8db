// Which archives a retention policy keeps (restic's keep-daily/weekly/monthly rules).
#include "archives/Retention.h"
#include <algorithm>
#include <functional>

namespace {

// remaining is how many more buckets the rule may keep. lastBucket is the bucket it last kept; -1
// means none, since every real bucket number is positive.
struct Rule {
    const char* reason;
    int remaining;
    std::function<int(const QDate&)> bucketOf;
    int lastBucket = -1;
};

// Week numbers include the ISO year, so buckets from different years never collide. Example:
// 2024-12-30 is in ISO week 1 of 2025, giving 202501.
int isoWeekBucket(const QDate& date)
{
    int year = 0;
    const int week = date.weekNumber(&year); // ISO 8601: Monday to Sunday, its own year
    return year * 100 + week;
}

} // namespace

std::vector<TRetentionDecision> ApplyRetention(std::vector<QDate> dates, const TRetentionPolicy& policy,
                                               const QDate& today)
{
    // Newest first, so the first date met in each bucket is that bucket's newest date.
    std::sort(dates.begin(), dates.end(), std::greater<>());
    // Bucket numbers for the daily and monthly rules: 2024-03-05 gives 20240305 as a day and
    // 202403 as a month.
    std::vector<Rule> rules = {
        {"daily", policy.KeepDaily, [](const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }},
        {"weekly", policy.KeepWeekly, isoWeekBucket},
        {"monthly", policy.KeepMonthly, [](const QDate& d) { return d.year() * 100 + d.month(); }},
    };
    std::vector<TRetentionDecision> decisions;
    for (size_t i = 0; i < dates.size(); ++i) {
        TRetentionDecision decision{dates[i], {}};
        if (i == 0)
            decision.Reasons.append(QStringLiteral("newest"));
        if (dates[i] == today)
            decision.Reasons.append(QStringLiteral("today"));
        // Each rule counts on its own, and an exhausted rule is skipped. Example: KeepDaily 2 with
        // the 5th, 4th and 3rd keeps the 5th and the 4th as daily, and the 3rd gets no daily
        // reason.
        for (Rule& rule : rules) {
            if (rule.remaining <= 0)
                continue;
            const int bucket = rule.bucketOf(dates[i]);
            if (bucket != rule.lastBucket) {
                rule.lastBucket = bucket;
                --rule.remaining;
                decision.Reasons.append(QString::fromLatin1(rule.reason));
            }
        }
        decisions.push_back(decision);
    }
    return decisions;
}
