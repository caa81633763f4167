#pragma once

#include "Core/State/SectionRefresh.h"
#include "Core/State/SignInWatch.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class AppState;
class EnterpriseStore;

/// What the enterprise library page shows and does: the state of its
/// content, the filter chips, the count, the first load (on showing with an
/// empty list, and on signing in while shown), paging as tiles appear, the
/// guide's link, and the window's refresh command while the page is shown.
class EnterpriseLibraryController : public QObject, public SectionReloader
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(SectionReloader)
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(EnterpriseStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY contentChanged)
    /// "共 37 条", or "" while the total is 0.
    Q_PROPERTY(QString countText READ countText NOTIFY countTextChanged)
    Q_PROPERTY(bool shareButtonShown READ shareButtonShown NOTIFY contentChanged)
    /// The chips: [{ title, selected }], in order 全部, 图片, 视频.
    Q_PROPERTY(QVariantList filters READ filters NOTIFY filtersChanged)
    Q_PROPERTY(QString signedOutText READ signedOutText CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString emptyHint READ emptyHint CONSTANT)
    Q_PROPERTY(QString noOrgTitle READ noOrgTitle CONSTANT)
    Q_PROPERTY(QString noOrgText READ noOrgText CONSTANT)

public:
    enum Content { SignedOut, NoOrganisation, FirstLoad, LoadFailed, Grid, Empty };
    Q_ENUM(Content)

    explicit EnterpriseLibraryController(QObject* parent = nullptr);
    ~EnterpriseLibraryController() override;

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] EnterpriseStore* store() const { return m_store; }
    void setStore(EnterpriseStore* store);

    [[nodiscard]] Content content() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] QString countText() const;
    [[nodiscard]] bool shareButtonShown() const;
    [[nodiscard]] QVariantList filters() const;
    [[nodiscard]] static QString signedOutText() { return QStringLiteral("登录后查看企业素材库"); }
    [[nodiscard]] static QString emptyText() { return QStringLiteral("企业空间还没有素材"); }
    [[nodiscard]] static QString emptyHint()
    {
        return QStringLiteral("点右上角「分享作品」，把你生成的图/视频分享给团队");
    }
    [[nodiscard]] static QString noOrgTitle() { return QStringLiteral("企业素材库是企业版权益"); }
    [[nodiscard]] static QString noOrgText()
    {
        return QStringLiteral(
            "你还未加入企业组织，加入后即可与团队共享素材：\n企业共享积分池 · 团队素材一键复刻 · 品牌出图");
    }

    /// The page came on screen: signed in with an empty list, the first page loads.
    Q_INVOKABLE void pageShown();
    /// A chip was tapped (0 全部, 1 图片, 2 视频); the store decides whether that changes anything.
    Q_INVOKABLE void chooseFilter(int index);
    /// A tile came into view.
    Q_INVOKABLE void tileShown(const QString& assetID);
    /// "重试" under the grid: the further page that failed.
    Q_INVOKABLE void retryMore();
    /// "重新加载" and the refresh action.
    Q_INVOKABLE void reload();
    /// "了解企业版": the service's enterprise page in the browser.
    Q_INVOKABLE void learnMore();

    QCoro::Task<RefreshOutcome> reloadSection() override;

Q_SIGNALS:
    void appStateChanged();
    void storeChanged();
    void contentChanged();
    void countTextChanged();
    void filtersChanged();

private:
    [[nodiscard]] bool signedIn() const;

    QPointer<AppState> m_appState;
    QPointer<EnterpriseStore> m_store;
    QList<QMetaObject::Connection> m_storeConnections;
    SignInWatch m_signIn;
};
