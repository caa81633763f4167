/*
 * Defines value types for credit replies that are both readable from JSON and usable in QML.
 * jsonFields() says which keys must be present and which may be missing; a missing one stays an
 * unset optional, not a zero or an empty string. Each optional has a small ...Value() function
 * that passes it through AccountModels::optionalValue, and the Q_PROPERTY reads that function. The
 * label, the badge and the list of entries are derived on reading and are not part of the JSON.
 */
#pragma once

// The credits ledger, the referral figures and the e-mail code reply.

#include "Shared/APIModels/Account.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// One change of the user's credits.
struct LedgerEntry {
    // The properties with a READ function and no WRITE are read-only in QML, whereas the MEMBER
    // ones can be assigned. An assignment changes the copy QML holds, as gadgets are values.
    Q_GADGET
    QML_VALUE_TYPE(ledgerentry)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(qint64 amount MEMBER amount)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QVariant balanceAfter READ balanceAfterValue)
    Q_PROPERTY(QVariant frozenAfter READ frozenAfterValue)
    Q_PROPERTY(QVariant remark READ remarkValue)
    Q_PROPERTY(QVariant createdAt READ createdAtValue)
    Q_PROPERTY(QVariant source READ sourceValue)
    Q_PROPERTY(QString typeText READ typeText)
    Q_PROPERTY(QVariant sourceBadge READ sourceBadgeValue)
public:
    QString id;
    qint64 amount = 0;
    // Kept as the raw code and not an enum, so a code added by the service still reads and can be
    // shown by typeText().
    QString type;
    // Unset means the service gave no figure, which must not be shown as a balance of 0.
    std::optional<qint64> balanceAfter;
    std::optional<qint64> frozenAfter;
    std::optional<QString> remark;
    std::optional<QString> createdAt;
    /// Which pool paid for a member of an organisation: "org" or "personal".
    std::optional<QString> source;

    // `typeText` and `sourceBadge` have no entry because they are computed from `type` and
    // `source`.
    static auto jsonFields()
    {
        return std::tuple { Json::required("id", &LedgerEntry::id), Json::required("amount", &LedgerEntry::amount),
            Json::required("type", &LedgerEntry::type), Json::optional("balanceAfter", &LedgerEntry::balanceAfter),
            Json::optional("frozenAfter", &LedgerEntry::frozenAfter), Json::optional("remark", &LedgerEntry::remark),
            Json::optional("createdAt", &LedgerEntry::createdAt), Json::optional("source", &LedgerEntry::source) };
    }

    /// The label of `type`; a code we do not know is shown as it came.
    [[nodiscard]] QString typeText() const;
    /// A short badge naming the credit pool, when there is one to show.
    [[nodiscard]] std::optional<QString> sourceBadge() const;

    [[nodiscard]] QVariant balanceAfterValue() const { return AccountModels::optionalValue(balanceAfter); }
    [[nodiscard]] QVariant frozenAfterValue() const { return AccountModels::optionalValue(frozenAfter); }
    [[nodiscard]] QVariant remarkValue() const { return AccountModels::optionalValue(remark); }
    [[nodiscard]] QVariant createdAtValue() const { return AccountModels::optionalValue(createdAt); }
    [[nodiscard]] QVariant sourceValue() const { return AccountModels::optionalValue(source); }
    // Computes the badge anew on each read. It wraps an optional that is itself derived, so it
    // follows `source` with nothing to keep in step.
    [[nodiscard]] QVariant sourceBadgeValue() const { return AccountModels::optionalValue(sourceBadge()); }
};

/// One page of the ledger with the current balance.
struct CreditsResponse {
    // `ledger` is exposed through ledgerValue() as a list of variants, one LedgerEntry in each, so
    // QML can use it as a model and read the entry's properties by name.
    Q_GADGET
    QML_VALUE_TYPE(creditsresponse)
    Q_PROPERTY(qint64 balance MEMBER balance)
    Q_PROPERTY(qint64 frozen MEMBER frozen)
    Q_PROPERTY(QVariantList ledger READ ledgerValue)
    Q_PROPERTY(QVariant total READ totalValue)
    Q_PROPERTY(QVariant page READ pageValue)
    Q_PROPERTY(QVariant pageSize READ pageSizeValue)
    Q_PROPERTY(QVariant hasMore READ hasMoreValue)
public:
    qint64 balance = 0;
    qint64 frozen = 0;
    // The key is required, so a user without any changes needs an empty array; leaving the key out
    // fails the read.
    QList<LedgerEntry> ledger;
    // The four paging members are independent of each other: `page` may be set while `total` is
    // not, so check the one you use.
    std::optional<qint64> total;
    std::optional<qint64> page;
    std::optional<qint64> pageSize;
    // Has three states: true, false and not told. Treating an unset value as false would claim
    // that the last page was reached.
    std::optional<bool> hasMore;

    static auto jsonFields()
    {
        return std::tuple { Json::required("balance", &CreditsResponse::balance),
            Json::required("frozen", &CreditsResponse::frozen), Json::required("ledger", &CreditsResponse::ledger),
            Json::optional("total", &CreditsResponse::total), Json::optional("page", &CreditsResponse::page),
            Json::optional("pageSize", &CreditsResponse::pageSize),
            Json::optional("hasMore", &CreditsResponse::hasMore) };
    }

    // Builds a new list of copies on each read, so the cost grows with the page and changes to the
    // result do not reach `ledger`.
    [[nodiscard]] QVariantList ledgerValue() const;
    [[nodiscard]] QVariant totalValue() const { return AccountModels::optionalValue(total); }
    [[nodiscard]] QVariant pageValue() const { return AccountModels::optionalValue(page); }
    [[nodiscard]] QVariant pageSizeValue() const { return AccountModels::optionalValue(pageSize); }
    [[nodiscard]] QVariant hasMoreValue() const { return AccountModels::optionalValue(hasMore); }
};

/// The user's referral figures; every figure may be missing.
struct ReferralStats {
    Q_GADGET
    QML_VALUE_TYPE(referralstats)
    Q_PROPERTY(QVariant referralCode READ referralCodeValue)
    Q_PROPERTY(QVariant inviteUrl READ inviteUrlValue)
    Q_PROPERTY(QVariant invitedCount READ invitedCountValue)
    Q_PROPERTY(QVariant bonusTotal READ bonusTotalValue)
    Q_PROPERTY(QVariant bonusPerSide READ bonusPerSideValue)
public:
    // With no required key, an empty JSON object is a valid reply and leaves all five members
    // unset.
    std::optional<QString> referralCode;
    std::optional<QString> inviteUrl;
    // A missing count stays distinct from 0 invitations.
    std::optional<qint64> invitedCount;
    std::optional<qint64> bonusTotal;
    std::optional<qint64> bonusPerSide;

    static auto jsonFields()
    {
        return std::tuple { Json::optional("referralCode", &ReferralStats::referralCode),
            Json::optional("inviteUrl", &ReferralStats::inviteUrl),
            Json::optional("invitedCount", &ReferralStats::invitedCount),
            Json::optional("bonusTotal", &ReferralStats::bonusTotal),
            Json::optional("bonusPerSide", &ReferralStats::bonusPerSide) };
    }

    [[nodiscard]] QVariant referralCodeValue() const { return AccountModels::optionalValue(referralCode); }
    [[nodiscard]] QVariant inviteUrlValue() const { return AccountModels::optionalValue(inviteUrl); }
    [[nodiscard]] QVariant invitedCountValue() const { return AccountModels::optionalValue(invitedCount); }
    [[nodiscard]] QVariant bonusTotalValue() const { return AccountModels::optionalValue(bonusTotal); }
    [[nodiscard]] QVariant bonusPerSideValue() const { return AccountModels::optionalValue(bonusPerSide); }
};

/// The answer to a request for an e-mail verification code.
struct SendEmailCodeResponse {
    // Only `sent` is required; the other two keys may be left out by the service.
    Q_GADGET
    QML_VALUE_TYPE(sendemailcoderesponse)
    Q_PROPERTY(bool sent MEMBER sent)
    Q_PROPERTY(QVariant demo READ demoValue)
    Q_PROPERTY(QVariant devCode READ devCodeValue)
public:
    bool sent = false;
    // Optional, so a reply that does not mention the key differs from one that says false.
    std::optional<bool> demo;
    /// The code itself, when the service does not deliver mail.
    std::optional<QString> devCode;

    static auto jsonFields()
    {
        return std::tuple { Json::required("sent", &SendEmailCodeResponse::sent),
            Json::optional("demo", &SendEmailCodeResponse::demo),
            Json::optional("devCode", &SendEmailCodeResponse::devCode) };
    }

    // QML sees `demo` as a variant and not a bool, so code there has to allow for the missing case
    // before relying on it.
    [[nodiscard]] QVariant demoValue() const { return AccountModels::optionalValue(demo); }
    [[nodiscard]] QVariant devCodeValue() const { return AccountModels::optionalValue(devCode); }
};
