#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

/// The one table of where each page's QML lives. A page opens another page
/// (its own feature's or another's) by name through this table, so a moved
/// page file is one edit here and no feature writes another's folder.
class PageRoutes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Page {
        // Entry points of the program.
        MainWindow,
        DesignGallery,
        StageHarness,
        SessionsHarness,
        // The sections' pages.
        Home,
        CreateHub,
        Copilot,
        Gallery,
        Profile,
        // Sign-in.
        SignIn,
        ResetPassword,
        // The create hub's tabs and their sheets.
        ImagePage,
        VideoPage,
        DramaHome,
        FoldHome,
        Works,
        ImageDetail,
        VideoDetail,
        CreditsLedgerPage,
        // The account hub's pages.
        Overview,
        EditProfile,
        Ledger,
        Boards,
        DramaProjects,
        EnterpriseLibrary,
        EnterpriseAssetDetail,
        Recharge,
        Notifications,
        Orders,
        ApiKeys,
        // Settings and what opens from them.
        Settings,
        ServiceStatus,
    };
    Q_ENUM(Page)

    explicit PageRoutes(QObject* parent = nullptr);

    /// The page's QML as a resource of the module.
    Q_INVOKABLE [[nodiscard]] static QUrl url(PageRoutes::Page page);
    /// Every page, in the order above.
    [[nodiscard]] static QList<Page> allPages();
};
