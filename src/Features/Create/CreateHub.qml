pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The create section: a glass tab switcher over the five creation pages. Each
// page is built when its tab is first shown and kept; only the current tab's
// page is visible, takes clicks and is exposed to accessibility.
Item {
    id: hub
    required property var appState
    required property var draft
    required property var genStore
    required property var industryStore
    /// The shell's commands, for the image page's pending "focus the prompt" request.
    property var commands: null
    /// For the works tab's video list and its detail sheets.
    property var videoStore: null
    property var videoDraft: null

    CreateHubController { id: hubController; appState: hub.appState }

    /// The window's title bar shows the balance for this page; a tap on it
    /// opens the ledger over the hub.
    readonly property bool showsBalanceInTitleBar: true
    function openLedger() { hubController.showLedger = true }

    // What a tab's page is given when it is made.
    function pageProperties(tab: int): var {
        switch (tab) {
        case CreateTab.Image:
            return { appState: hub.appState, draft: hub.draft, genStore: hub.genStore,
                     industryStore: hub.industryStore, commands: hub.commands }
        case CreateTab.Works:
            // The works tab follows and writes the switcher's images/videos filter.
            return { tabOwner: hubController, appState: hub.appState, genStore: hub.genStore,
                     videoStore: hub.videoStore, createDraft: hub.draft, videoDraft: hub.videoDraft }
        default:
            return {}
        }
    }

    AuroraBackground { id: aurora; anchors.fill: parent; spotlight: true }
    property Item nrBackdrop: auroraBackdrop
    NRBackdrop { id: auroraBackdrop; sourceItem: aurora }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !hubController.showLedger

        CreateHubSwitcher {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            controller: hubController
        }

        // A tab's page is made the first time its tab is shown and kept from
        // then on (hidden, taking no clicks, out of the accessibility tree), so
        // it keeps its state across switches while a tab never shown costs
        // nothing. A tab's page is the file the controller names for it.
        Item {
            id: pages
            Layout.fillWidth: true
            Layout.fillHeight: true

            component TabPage: LazyLoader {
                required property int index
                readonly property bool current: hubController.currentIndex === index
                anchors.fill: parent
                opacity: current ? 1 : 0
                enabled: current
                visible: opacity > 0
                Accessible.ignored: !current
                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                shown: current
                file: hubController.tabs[index].page
                properties: hub.pageProperties(hubController.tabs[index].tab)
            }
            // One per tab, in tab order (declared, not repeated: a page stays
            // a child of the hub's object tree).
            TabPage { index: 0 }
            TabPage { index: 1 }
            TabPage { index: 2 }
            TabPage { index: 3 }
            TabPage { index: 4 }
        }
    }

    LazyLoader {
        id: ledger
        anchors.fill: parent
        visible: hubController.showLedger
        shown: hubController.showLedger
        file: PageRoutes.url(PageRoutes.CreditsLedgerPage)
        properties: ({ page: PageRoutes.url(PageRoutes.Ledger) })
    }
    Connections {
        target: ledger.item
        function onBack() { hubController.showLedger = false }
    }
}
