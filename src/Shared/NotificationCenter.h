#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

/// Names of the application-wide notifications.
namespace NRNotification {
inline const QString newGeneration = QStringLiteral("nr.newGeneration");
inline const QString refreshSection = QStringLiteral("nr.refreshSection");
inline const QString pasteReferenceImage = QStringLiteral("nr.pasteReferenceImage");
inline const QString generationTerminal = QStringLiteral("nr.generationTerminal");
inline const QString videoTaskTerminal = QStringLiteral("nr.videoTaskTerminal");
inline const QString sessionExpired = QStringLiteral("nr.sessionExpired");
inline const QString sessionTerminated = QStringLiteral("nr.sessionTerminated");
} // namespace NRNotification

/// The process-wide notification centre. A post reaches every observer of
/// that name synchronously, on the posting (main) thread, before it returns.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static NotificationCenter& shared();

    Q_INVOKABLE void post(const QString& name, const QVariant& payload = {});

    /// Calls `f(payload)` for every post of `name` while `context` lives.
    template<typename F> QMetaObject::Connection observe(const QString& name, QObject* context, F&& f)
    {
        return connect(this, &NotificationCenter::posted, context,
            [name, f = std::forward<F>(f)](const QString& posted, const QVariant& payload) {
                if (posted == name) {
                    if constexpr (std::is_invocable_v<F, const QVariant&>)
                        f(payload);
                    else
                        f();
                }
            });
    }

Q_SIGNALS:
    void posted(const QString& name, const QVariant& payload);
};
