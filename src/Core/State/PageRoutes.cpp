/*
 * Turns a page's enum value into the address of its QML file among the program's resources. A
 * constant table pairs pages with paths; the lookup walks it and puts the resource root in front
 * of the path it finds. The list of pages is read from the enum's meta-object and not from the
 * table, so a page added to the enum alone is listed but has no address.
 */
#include "Core/State/PageRoutes.h"

#include <QMetaEnum>

namespace {

struct Route {
    PageRoutes::Page page;
    // Below the module's resource root.
    const char* file;
};

// Each value of the enum has one row. The order of the rows is free, since the lookup compares
// values; if a page had two rows, the first would win.
constexpr Route routes[] = {
    { PageRoutes::MainWindow, "App/Main.qml" },
    { PageRoutes::DesignGallery, "Core/Design/DesignGallery.qml" },
    { PageRoutes::StageHarness, "Features/Stage/StageHarness.qml" },
    { PageRoutes::SessionsHarness, "Features/Copilot/CopilotSessionsHarness.qml" },
    { PageRoutes::Home, "Features/Home/HomeView.qml" },
    { PageRoutes::CreateHub, "Features/Create/CreateHub.qml" },
    { PageRoutes::Copilot, "Features/Copilot/CopilotPageView.qml" },
    { PageRoutes::Gallery, "Features/Gallery/GalleryView.qml" },
    { PageRoutes::Profile, "Features/Profile/ProfileView.qml" },
    { PageRoutes::SignIn, "Features/Auth/LoginView.qml" },
    { PageRoutes::ResetPassword, "Features/Auth/ResetPasswordView.qml" },
    { PageRoutes::ImagePage, "Features/Create/CreatePage.qml" },
    { PageRoutes::VideoPage, "Features/Video/VideoView.qml" },
    { PageRoutes::DramaHome, "Features/Drama/DramaHomeView.qml" },
    { PageRoutes::FoldHome, "Features/Fold/FoldHomeView.qml" },
    { PageRoutes::Works, "Features/Create/MyWorksContent.qml" },
    { PageRoutes::ImageDetail, "Features/Create/GenerationDetailSheet.qml" },
    { PageRoutes::VideoDetail, "Features/Video/VideoDetailSheet.qml" },
    { PageRoutes::CreditsLedgerPage, "Features/Create/CreateLedgerPage.qml" },
    { PageRoutes::Overview, "Features/Profile/OverviewView.qml" },
    { PageRoutes::EditProfile, "Features/Profile/EditProfileView.qml" },
    { PageRoutes::Ledger, "Features/Profile/LedgerView.qml" },
    { PageRoutes::Boards, "Features/Profile/BoardsView.qml" },
    { PageRoutes::DramaProjects, "Features/Drama/DramaProjectsView.qml" },
    { PageRoutes::EnterpriseLibrary, "Features/Enterprise/EnterpriseLibraryView.qml" },
    { PageRoutes::EnterpriseAssetDetail, "Features/Enterprise/EnterpriseAssetDetailView.qml" },
    { PageRoutes::Recharge, "Features/Profile/RechargeView.qml" },
    { PageRoutes::Notifications, "Features/Profile/NotificationsView.qml" },
    { PageRoutes::Orders, "Features/Profile/OrdersView.qml" },
    { PageRoutes::ApiKeys, "Features/Profile/ApiKeysView.qml" },
    { PageRoutes::Settings, "Features/Settings/SettingsView.qml" },
    { PageRoutes::ServiceStatus, "Features/Settings/ServiceStatusView.qml" },
};

} // namespace

PageRoutes::PageRoutes(QObject* parent)
    : QObject(parent)
{
}

QUrl PageRoutes::url(PageRoutes::Page page)
{
    // Gallery, for example, gives "qrc:/Sorvex/Features/Gallery/GalleryView.qml".
    for (const Route& route : routes) {
        if (route.page == page)
            return QUrl(QStringLiteral("qrc:/Sorvex/") + QLatin1String(route.file));
    }
    // A value without a row, such as a number cast to Page, ends here with an empty URL.
    return {};
}

QList<PageRoutes::Page> PageRoutes::allPages()
{
    // Q_ENUM keeps the keys in the order they are declared, so a new page appears here without an
    // edit. Two names for one value would be listed twice.
    const QMetaEnum pages = QMetaEnum::fromType<Page>();
    QList<Page> all;
    for (int i = 0; i < pages.keyCount(); ++i)
        all.append(Page(pages.value(i)));
    return all;
}

#include "moc_PageRoutes.cpp"
