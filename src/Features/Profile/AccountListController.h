#pragma once

#include "Core/State/SectionRefresh.h"
#include "Shared/APIModels/Boards.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;

/// The two read-only account lists on one skeleton: the boards ("boards")
/// and the recharge orders ("orders"). One load each time the page is shown;
/// demo mode shows built-in rows. The window's refresh command loads it again.
class AccountListController : public QObject, public SectionReloader
{
    Q_OBJECT
    Q_INTERFACES(SectionReloader)
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    /// "boards" or "orders".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    /// Boards: [{ id, title, detail }]; orders: [{ id, title, detail, amount, status, paid }].
    Q_PROPERTY(QVariantList rows READ rows NOTIFY listChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(QString error READ error NOTIFY listChanged)
    Q_PROPERTY(QString title READ title NOTIFY kindChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY kindChanged)
    Q_PROPERTY(QString rowIcon READ rowIcon NOTIFY kindChanged)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY kindChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY kindChanged)
    Q_PROPERTY(QString emptyHint READ emptyHint NOTIFY kindChanged)

public:
    static const QString loadFailedText;

    explicit AccountListController(QObject* parent = nullptr);
    ~AccountListController() override;

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    [[nodiscard]] QVariantList rows() const { return m_rows; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString footer() const;
    [[nodiscard]] QString rowIcon() const;
    [[nodiscard]] QString emptyIcon() const;
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] QString emptyHint() const;

    [[nodiscard]] static QString channelLabel(const QString& channel);
    /// "¥29.00", from whole fen.
    [[nodiscard]] static QString yuanText(qint64 fen);
    [[nodiscard]] static QVariantMap boardRow(const BoardSummary& board);
    [[nodiscard]] static QVariantMap orderRow(const NROrder& order);
    [[nodiscard]] static QList<BoardSummary> demoBoards();
    [[nodiscard]] static QList<NROrder> demoOrders();

    /// Loads the list (each time the page comes on screen).
    Q_INVOKABLE void load();

    /// The refresh command: the list again.
    QCoro::Task<RefreshOutcome> reloadSection() override;

Q_SIGNALS:
    void appStateChanged();
    void kindChanged();
    void listChanged();

private:
    [[nodiscard]] bool isOrders() const { return m_kind == QLatin1String("orders"); }
    QCoro::Task<> fetch();
    /// The rows of one list; throws what the call throws.
    static QCoro::Task<QVariantList> fetchRows(bool orders, CancelToken cancel);
    void setLoading(bool on);

    QPointer<AppState> m_appState;
    QString m_kind = QStringLiteral("boards");
    QVariantList m_rows;
    bool m_loading = false;
    QString m_error;
    // Declared before the tickets, so destroyed after them: the page's end
    // outdates its loads before it cancels them, and a cancelled load
    // touches nothing.
    CancelSource m_life;
    LatestReply m_loads;
};
