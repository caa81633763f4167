/*
 * Supplies the display side of the credit records: ledger codes become Chinese labels, and the
 * ledger becomes a list of variants for QML. Nothing here changes a record; each result is worked
 * out from the members on every call.
 */
#include "Shared/APIModels/Credits.h"

#include <QHash>

QString LedgerEntry::typeText() const
{
    // Built once, on the first call, and shared by all entries afterwards.
    static const QHash<QString, QString> labels {
        { QStringLiteral("REGISTER_BONUS"), QStringLiteral("注册赠送") },
        { QStringLiteral("RECHARGE"), QStringLiteral("充值入账") },
        { QStringLiteral("ADMIN_ADJUST"), QStringLiteral("管理员调整") },
        { QStringLiteral("GENERATION_FREEZE"), QStringLiteral("生成冻结") },
        { QStringLiteral("GENERATION_SETTLE"), QStringLiteral("生成实扣") },
        { QStringLiteral("GENERATION_RELEASE"), QStringLiteral("失败退回") },
        { QStringLiteral("REFERRAL_BONUS"), QStringLiteral("邀请奖励") },
        { QStringLiteral("CHECKIN"), QStringLiteral("每日签到") },
        { QStringLiteral("CHECKIN_MILESTONE"), QStringLiteral("签到里程碑") },
        { QStringLiteral("ENTERPRISE_BONUS"), QStringLiteral("企业赠送") },
        { QStringLiteral("NEWBIE_TASK"), QStringLiteral("新手任务") },
        { QStringLiteral("TRIAL_BONUS"), QStringLiteral("体验赠送") },
    };
    // The second argument is the fallback, so an unlisted code comes back unchanged.
    return labels.value(type, type);
}

std::optional<QString> LedgerEntry::sourceBadge() const
{
    // An unset optional equals no string, so a missing source falls through to none, as an unknown
    // one does.
    if (source == QStringLiteral("org"))
        return QStringLiteral("企业池");
    if (source == QStringLiteral("personal"))
        return QStringLiteral("企业池不足 · 回落个人");
    return std::nullopt;
}

QVariantList CreditsResponse::ledgerValue() const
{
    QVariantList list;
    list.reserve(ledger.size());
    for (const LedgerEntry& entry : ledger)
        list.append(QVariant::fromValue(entry));
    return list;
}

#include "moc_Credits.cpp"
