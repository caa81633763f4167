/*
 * Describes two JSON replies as plain value types that QML can read. Each type lists its keys in
 * jsonFields(), from which the Json helpers can fill the members, and exposes the same members as
 * gadget properties. Plain members are bound directly, while optional ones go through a READ
 * function that returns a QVariant. A new field therefore needs a member, an entry in jsonFields()
 * and a Q_PROPERTY; the defaulted equality picks it up unaided.
 */
#pragma once

// The daily check-in: its state and the outcome of one check-in.

#include "Shared/APIModels/ModelSupport.h"
#include "Shared/Json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

/// A streak milestone of the check-in state (`CheckInStatus::Milestone`).
struct CheckInStatusMilestone {
    Q_GADGET
    Q_PROPERTY(qint64 day MEMBER day)
    Q_PROPERTY(qint64 bonus MEMBER bonus)
public:
    qint64 day = 0;
    qint64 bonus = 0;

    // Pairs each key with its member. Both keys are required, so a milestone is never half filled
    // after a successful read.
    static auto jsonFields()
    {
        return std::tuple { Json::required("day", &CheckInStatusMilestone::day),
            Json::required("bonus", &CheckInStatusMilestone::bonus) };
    }

    bool operator==(const CheckInStatusMilestone&) const = default;
};

/// The milestone a check-in reached (`CheckInResult::Milestone`); a type of
/// its own although shaped like the state's.
struct CheckInResultMilestone {
    Q_GADGET
    Q_PROPERTY(qint64 day MEMBER day)
    Q_PROPERTY(qint64 bonus MEMBER bonus)
public:
    qint64 day = 0;
    qint64 bonus = 0;

    static auto jsonFields()
    {
        return std::tuple { Json::required("day", &CheckInResultMilestone::day),
            Json::required("bonus", &CheckInResultMilestone::bonus) };
    }

    bool operator==(const CheckInResultMilestone&) const = default;
};

// The streak, the totals and today's state must all be present in the JSON; only the two milestone
// members may be missing.
struct CheckInStatus {
    Q_GADGET
    Q_PROPERTY(QString today MEMBER today)
    Q_PROPERTY(bool todayChecked MEMBER todayChecked)
    Q_PROPERTY(qint64 streak MEMBER streak)
    Q_PROPERTY(qint64 totalCheckIns MEMBER totalCheckIns)
    Q_PROPERTY(qint64 totalCredits MEMBER totalCredits)
    Q_PROPERTY(qint64 dailyCredits MEMBER dailyCredits)
    Q_PROPERTY(QVariant milestones READ milestonesValue)
    Q_PROPERTY(QVariant nextMilestone READ nextMilestoneValue)
public:
    using Milestone = CheckInStatusMilestone;

    /// The service's date, "2026-01-01".
    QString today;
    bool todayChecked = false;
    qint64 streak = 0;
    qint64 totalCheckIns = 0;
    qint64 totalCredits = 0;
    qint64 dailyCredits = 0;
    // Absent and empty are kept apart here: a missing key leaves the optional unset, while an
    // empty array gives a list of no elements.
    std::optional<QList<Milestone>> milestones;
    std::optional<Milestone> nextMilestone;

    static auto jsonFields()
    {
        using S = CheckInStatus;
        return std::tuple { Json::required("today", &S::today), Json::required("todayChecked", &S::todayChecked),
            Json::required("streak", &S::streak), Json::required("totalCheckIns", &S::totalCheckIns),
            Json::required("totalCredits", &S::totalCredits), Json::required("dailyCredits", &S::dailyCredits),
            Json::optional("milestones", &S::milestones), Json::optional("nextMilestone", &S::nextMilestone) };
    }

    bool operator==(const CheckInStatus&) const = default;

    [[nodiscard]] QVariant milestonesValue() const
    {
        // Tests presence, not length, so an empty list still goes through listValue(). The nullptr
        // variant reaches QML as null, whereas a default QVariant would arrive as undefined.
        return milestones ? QVariant(ModelSupport::listValue(*milestones)) : QVariant::fromValue(nullptr);
    }
    [[nodiscard]] QVariant nextMilestoneValue() const { return ModelSupport::optionalValue(nextMilestone); }
};

// The credits, streak and balance are required even when `already` is true, so a reader can use
// them without checking that flag first.
struct CheckInResult {
    Q_GADGET
    Q_PROPERTY(bool already MEMBER already)
    Q_PROPERTY(qint64 streak MEMBER streak)
    Q_PROPERTY(qint64 credits MEMBER credits)
    Q_PROPERTY(QVariant milestone READ milestoneValue)
    Q_PROPERTY(qint64 balance MEMBER balance)
public:
    using Milestone = CheckInResultMilestone;

    /// Already checked in today: nothing was granted.
    bool already = false;
    qint64 streak = 0;
    qint64 credits = 0;
    // Unset when the reply names no milestone, which is separate from a milestone whose bonus is
    // 0.
    std::optional<Milestone> milestone;
    qint64 balance = 0;

    static auto jsonFields()
    {
        using R = CheckInResult;
        return std::tuple { Json::required("already", &R::already), Json::required("streak", &R::streak),
            Json::required("credits", &R::credits), Json::optional("milestone", &R::milestone),
            Json::required("balance", &R::balance) };
    }

    bool operator==(const CheckInResult&) const = default;

    [[nodiscard]] QVariant milestoneValue() const { return ModelSupport::optionalValue(milestone); }
};
