/*
 * Turns the account replies into typed records and exposes the larger ones to QML as value types.
 * In each of those, jsonFields() pairs reply keys with members for the decoder in Shared/Json.h.
 * Required members are QML properties directly, while optional ones go through a ...Value() getter
 * that yields null when they are absent. MeResponse nests the user, credits and statistics, so one
 * reply describes them all. The two records at the end are plain C++ and have no QML properties.
 */
#pragma once

// The signed-in account as GET /api/auth/me reports it, and the small reply
// records of the profile calls.

#include "Shared/Json.h"

#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace AccountModels {
/// An optional member as QML sees it: null when absent (an empty QVariant
/// would read as undefined).
template<typename T> QVariant optionalValue(const std::optional<T>& value)
{
    // The optional is unwrapped first, so QML gets the plain string, number or gadget instead of a
    // std::optional. A present but empty string stays a string and does not become null.
    return value ? QVariant::fromValue(*value) : QVariant::fromValue(nullptr);
}
} // namespace AccountModels

/// The signed-in user.
struct NRUser {
    // Q_GADGET leaves private access in force, so the `public:` below is needed even in a struct.
    Q_GADGET
    QML_VALUE_TYPE(nruser)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QVariant username READ usernameValue)
    Q_PROPERTY(QVariant phone READ phoneValue)
    Q_PROPERTY(QVariant nickname READ nicknameValue)
    Q_PROPERTY(QVariant avatarUrl READ avatarUrlValue)
    Q_PROPERTY(QVariant email READ emailValue)
    Q_PROPERTY(QVariant role READ roleValue)
public:
    QString id;
    std::optional<QString> username;
    std::optional<QString> phone;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> email;
    std::optional<QString> role;

    // The return type is deduced, so the body has to stay in the header, ahead of any use.
    static auto jsonFields()
    {
        // Only `id` is required; an account without a name, phone or email is still a valid one.
        return std::tuple { Json::required("id", &NRUser::id), Json::optional("username", &NRUser::username),
            Json::optional("phone", &NRUser::phone), Json::optional("nickname", &NRUser::nickname),
            Json::optional("avatarUrl", &NRUser::avatarUrl), Json::optional("email", &NRUser::email),
            Json::optional("role", &NRUser::role) };
    }

    [[nodiscard]] QVariant usernameValue() const { return AccountModels::optionalValue(username); }
    [[nodiscard]] QVariant phoneValue() const { return AccountModels::optionalValue(phone); }
    [[nodiscard]] QVariant nicknameValue() const { return AccountModels::optionalValue(nickname); }
    [[nodiscard]] QVariant avatarUrlValue() const { return AccountModels::optionalValue(avatarUrl); }
    [[nodiscard]] QVariant emailValue() const { return AccountModels::optionalValue(email); }
    [[nodiscard]] QVariant roleValue() const { return AccountModels::optionalValue(role); }

    // MeResponse's `user` property needs this: the setter moc generates for a MEMBER property
    // compares old and new before assigning. An absent nickname and an empty one compare unequal.
    friend bool operator==(const NRUser&, const NRUser&) = default;
};

/// The user's credits.
struct CreditSummary {
    Q_GADGET
    QML_VALUE_TYPE(creditsummary)
    Q_PROPERTY(qint64 balance MEMBER balance)
    Q_PROPERTY(qint64 frozen MEMBER frozen)
    Q_PROPERTY(QVariant totalEarned READ totalEarnedValue)
    Q_PROPERTY(QVariant totalSpent READ totalSpentValue)
public:
    qint64 balance = 0;
    qint64 frozen = 0;
    // Absent is kept apart from 0, so a total that was not sent is not shown as nothing earned or
    // spent.
    std::optional<qint64> totalEarned;
    std::optional<qint64> totalSpent;

    static auto jsonFields()
    {
        return std::tuple { Json::required("balance", &CreditSummary::balance),
            Json::required("frozen", &CreditSummary::frozen),
            Json::optional("totalEarned", &CreditSummary::totalEarned),
            Json::optional("totalSpent", &CreditSummary::totalSpent) };
    }

    [[nodiscard]] QVariant totalEarnedValue() const { return AccountModels::optionalValue(totalEarned); }
    [[nodiscard]] QVariant totalSpentValue() const { return AccountModels::optionalValue(totalSpent); }

    // Needed by MeResponse's `credits` MEMBER property, as for NRUser.
    friend bool operator==(const CreditSummary&, const CreditSummary&) = default;
};

/// Statistics of the account.
struct MeStats {
    Q_GADGET
    QML_VALUE_TYPE(mestats)
    Q_PROPERTY(QVariant generationCount READ generationCountValue)
public:
    // May be absent even when the statistics object itself was sent, so QML has two nulls to
    // check: `stats`, then `stats.generationCount`.
    std::optional<qint64> generationCount;

    static auto jsonFields() { return std::tuple { Json::optional("generationCount", &MeStats::generationCount) }; }

    [[nodiscard]] QVariant generationCountValue() const { return AccountModels::optionalValue(generationCount); }
};

/// The reply of GET /api/auth/me.
struct MeResponse {
    Q_GADGET
    QML_VALUE_TYPE(meresponse)
    Q_PROPERTY(NRUser user MEMBER user)
    Q_PROPERTY(CreditSummary credits MEMBER credits)
    Q_PROPERTY(QVariant stats READ statsValue)
    Q_PROPERTY(QVariant demoMode READ demoModeValue)
public:
    NRUser user;
    CreditSummary credits;
    // Exposed through a getter and not as a MEMBER, so MeStats needs no comparison operator.
    std::optional<MeStats> stats;
    /// True when the service itself answers from fixtures.
    std::optional<bool> demoMode;

    static auto jsonFields()
    {
        return std::tuple { Json::required("user", &MeResponse::user), Json::required("credits", &MeResponse::credits),
            Json::optional("stats", &MeResponse::stats), Json::optional("demoMode", &MeResponse::demoMode) };
    }

    [[nodiscard]] QVariant statsValue() const { return AccountModels::optionalValue(stats); }
    [[nodiscard]] QVariant demoModeValue() const { return AccountModels::optionalValue(demoMode); }
};

/// The reply of the profile update: the envelope must carry `data`, whatever
/// it holds.
struct UpdateOK {
    // The value is ignored, so an object, a string and null all read alike. Nothing about the
    // saved profile can be learned from the result.
    static UpdateOK fromJson(const QJsonValue&) { return {}; }
};

/// The reply of the avatar upload.
struct UploadOK {
    QString avatarUrl;
    static auto jsonFields() { return std::tuple { Json::required("avatarUrl", &UploadOK::avatarUrl) }; }
};
