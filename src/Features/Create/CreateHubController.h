#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppState;

/// The create hub: its five tabs over the create section's pages, the works
/// sub-filter and the ledger it can push. The current tab lives in AppState.
class CreateHubController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    /// [{tab, label, icon, page}] in tab order; `page` is the page's QML file, or "" when not built.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    /// [{key, label, icon}]: "image" and "video".
    Q_PROPERTY(QVariantList worksTabs READ worksTabs CONSTANT)
    /// The tab shown, as an index of `tabs`.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool worksShown READ worksShown NOTIFY currentIndexChanged)
    Q_PROPERTY(QString worksTab READ worksTab WRITE setWorksTab NOTIFY worksTabChanged)
    Q_PROPERTY(bool showLedger READ showLedger WRITE setShowLedger NOTIFY showLedgerChanged)

public:
    explicit CreateHubController(QObject* parent = nullptr);

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] static QVariantList tabs();
    [[nodiscard]] static QVariantList worksTabs();
    [[nodiscard]] int currentIndex() const;
    [[nodiscard]] bool worksShown() const;
    [[nodiscard]] QString worksTab() const { return m_worksTab; }
    void setWorksTab(const QString& tab);
    [[nodiscard]] bool showLedger() const { return m_showLedger; }
    void setShowLedger(bool on);

    /// A tab button: shows the tab at `index` (nothing when it is shown already).
    Q_INVOKABLE void selectTab(int index);

Q_SIGNALS:
    void appStateChanged();
    void currentIndexChanged();
    void worksTabChanged();
    void showLedgerChanged();

private:
    QPointer<AppState> m_appState;
    QMetaObject::Connection m_tabConnection;
    QString m_worksTab = QStringLiteral("image");
    bool m_showLedger = false;
};
