#pragma once
// Which archives a retention policy keeps, with restic's semantics: each rule walks the
// archives newest first and keeps the newest archive of each of its last N days (ISO
// weeks, calendar months) that have one; the rules are ORed. The newest archive and
// today's are always kept. Pure: dates in, decisions out.
#include <QDate>
#include <QStringList>
#include <vector>

struct TRetentionPolicy {
    int KeepDaily = 0;
    int KeepWeekly = 0;
    int KeepMonthly = 0;
    bool KeepsNothing() const { return KeepDaily == 0 && KeepWeekly == 0 && KeepMonthly == 0; }
};

struct TRetentionDecision {
    QDate Date;
    QStringList Reasons; // why it is kept ("newest", "today", "daily", "weekly", "monthly"); empty: delete
    bool Keep() const { return !Reasons.isEmpty(); }
};

// One decision per date, newest first. dates: distinct days, in any order.
std::vector<TRetentionDecision> ApplyRetention(std::vector<QDate> dates, const TRetentionPolicy& policy,
                                               const QDate& today);
