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

/// The one app-wide toast slot. A new toast replaces the shown one at once
/// (no queue); each show starts a timer on `Clock::shared()` that may clear the
/// slot only if no later show or dismiss happened meanwhile.
class ToastCenter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool active READ active NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(bool isError READ isError NOTIFY currentChanged)

public:
    struct Toast {
        QString text;
        bool isError = false;
        bool operator==(const Toast&) const = default;
    };

    static constexpr qint64 defaultLifetimeMs = 2200;
    static constexpr qint64 errorLifetimeMs = 4500;

    // No default argument: QML must take the shared instance through create().
    explicit ToastCenter(QObject* parent);

    static ToastCenter& shared();
    static ToastCenter* create(QQmlEngine*, QJSEngine*);

    [[nodiscard]] const std::optional<Toast>& current() const { return m_current; }
    [[nodiscard]] bool active() const { return m_current.has_value(); }
    [[nodiscard]] QString text() const { return m_current ? m_current->text : QString(); }
    [[nodiscard]] bool isError() const { return m_current && m_current->isError; }

    /// Shows `text` for `duration` seconds (a number), or, when `duration` is
    /// not a number, 4.5 s for an error and 2.2 s otherwise.
    Q_INVOKABLE void show(const QString& text, bool isError = false, const QVariant& duration = {});
    /// Clears the slot and voids every running timer.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void currentChanged();

private:
    void setCurrent(std::optional<Toast> toast);
    QCoro::Task<> expireAfter(qint64 ms, LatestReply::Ticket shown);

    std::optional<Toast> m_current;
    // Each show's timer clears the toast it was started for, and only while
    // no later show or dismissal came.
    LatestReply m_shown;
};
