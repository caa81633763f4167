#pragma once

#include "Shared/LatestReply.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class QQmlEngine;
class QJSEngine;

/// The one app-wide credit-charge notice slot; same replacement and timer
/// rules as the toast. The balance line reads the account's credit balance,
/// which the shell keeps in `balance` (null while no credits are known), so
/// the card's third line follows a refresh of the account while it is up.
class ChargeNoticeCenter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool active READ active NOTIFY currentChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY currentChanged)
    Q_PROPERTY(bool demo READ demo NOTIFY currentChanged)
    /// The credit balance (an integer), or null when the account has none.
    Q_PROPERTY(QVariant balance READ balanceValue WRITE setBalanceValue NOTIFY balanceChanged)
    /// The card's third line: the subline and, unless demo, "余额 <balance>", joined by " · ".
    Q_PROPERTY(QString sublineText READ sublineText NOTIFY sublineTextChanged)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY sublineTextChanged)

public:
    struct Notice {
        QString title;
        QString headline;
        QString subline;
        bool demo = false;
        bool operator==(const Notice&) const = default;
    };

    // No default argument: QML must take the shared instance through create().
    explicit ChargeNoticeCenter(QObject* parent);

    static ChargeNoticeCenter& shared();
    static ChargeNoticeCenter* create(QQmlEngine*, QJSEngine*);

    [[nodiscard]] const std::optional<Notice>& current() const { return m_current; }
    [[nodiscard]] bool active() const { return m_current.has_value(); }
    [[nodiscard]] QString title() const { return m_current ? m_current->title : QString(); }
    [[nodiscard]] QString headline() const { return m_current ? m_current->headline : QString(); }
    [[nodiscard]] bool demo() const { return m_current && m_current->demo; }

    [[nodiscard]] std::optional<qint64> balance() const { return m_balance; }
    void setBalance(std::optional<qint64> balance);
    [[nodiscard]] QVariant balanceValue() const;
    void setBalanceValue(const QVariant& balance);

    [[nodiscard]] QString sublineText() const;
    [[nodiscard]] static QString sublineFor(const Notice& notice, std::optional<qint64> balance);
    [[nodiscard]] QString accessibleLabel() const;

    void show(const Notice& notice, double durationSec);
    Q_INVOKABLE void show(
        const QString& title, const QString& headline, const QString& subline, bool demo, double durationSec);

Q_SIGNALS:
    void currentChanged();
    void balanceChanged();
    void sublineTextChanged();

private:
    void setCurrent(std::optional<Notice> notice);
    QCoro::Task<> expireAfter(qint64 ms, LatestReply::Ticket shown);

    std::optional<Notice> m_current;
    std::optional<qint64> m_balance;
    // Each show's timer clears the notice it was started for, and only while
    // no later notice came.
    LatestReply m_shown;
};
