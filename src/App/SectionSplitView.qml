import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The signed-in content: the sidebar (brand header, the five sections with the
// create badge, the account area) and the page of the current section with
// its title and toolbar. The section lives in AppState; this view reads it and
// writes it when a row is picked.
//
// A section's page is loaded by file name when the section is shown, so a
// section never shown costs nothing, not even the loading of its types. To
// add a page, give it a route (PageRoutes) and name it in pageFile() below; the
// page reads the stores from the App singleton itself.
Item {
    id: root

    readonly property int section: App.appState.section

    // The page of a section.
    function pageFile(section: int): url {
        switch (section) {
        case AppSection.Create: return PageRoutes.url(PageRoutes.CreateHub)
        case AppSection.Gallery: return PageRoutes.url(PageRoutes.Gallery)
        case AppSection.Profile: return PageRoutes.url(PageRoutes.Profile)
        case AppSection.Copilot: return PageRoutes.url(PageRoutes.Copilot)
        default: return PageRoutes.url(PageRoutes.Home)
        }
    }
    function showPage(operation: int) {
        pages.replace(null, pageFile(section), pageProperties(section), operation)
    }
    // What a page is given when it is made.
    function pageProperties(section: int): var {
        switch (section) {
        case AppSection.Create:
            return { appState: App.appState, draft: App.createDraft, genStore: App.genStore,
                     industryStore: App.industryStore, commands: App.commands,
                     videoStore: App.videoStore, videoDraft: App.videoDraft }
        case AppSection.Profile:
            return { startPage: App.startPage }
        default:
            return {}
        }
    }

    // Sidebar ------------------------------------------------------------------
    Item {
        id: sidebar
        width: 220
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Rectangle {
            anchors.fill: parent
            color: Brand.withOpacity(Brand.glassFill, 0.55)
        }
        Rectangle {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 0.5
            color: Brand.hairline
        }

        Row {
            id: header
            x: 16
            y: 12
            width: parent.width - 32
            height: 36
            spacing: 12
            NRLogoMark { size: 36 }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Text {
                    text: "Sorvex"
                    font.pixelSize: NRType.headline.pixelSize
                    font.weight: Font.Bold
                    color: Brand.primary
                }
                Text {
                    text: "TOLVEN STUDIO"
                    font.family: NRType.monoLabel.family
                    font.pixelSize: NRType.monoLabel.pixelSize
                    font.weight: NRType.monoLabel.weight
                    font.letterSpacing: NRType.monoTracking
                    color: Brand.secondary
                }
            }
        }

        ListView {
            id: sectionList
            objectName: "sectionList"
            anchors.top: header.bottom
            anchors.topMargin: 16
            anchors.bottom: account.top
            width: parent.width
            interactive: false
            spacing: 2
            model: App.commands.sections
            delegate: AbstractButton {
                id: row
                required property var modelData
                readonly property bool current: root.section === modelData.section
                readonly property int badge: modelData.section === AppSection.Create ? App.commands.createBadge : 0
                x: 8
                width: sectionList.width - 16
                height: 34
                hoverEnabled: true
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.title
                Accessible.selected: current
                onClicked: App.commands.selectSection(modelData.section)
                background: Rectangle {
                    radius: 8
                    color: row.current ? Brand.withOpacity(Brand.lime, 0.16)
                                       : row.hovered ? Brand.withOpacity(Brand.primary, 0.05) : "transparent"
                }
                contentItem: Item {
                    NRIcon {
                        id: rowIcon
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.modelData.icon
                        size: 15
                        color: Brand.lime
                    }
                    Text {
                        anchors.left: rowIcon.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        font.pixelSize: NRType.bodySize + 1
                        font.weight: row.current ? Font.DemiBold : Font.Normal
                        color: Brand.primary
                    }
                    Rectangle {
                        visible: row.badge > 0
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        height: 18
                        width: Math.max(18, badgeText.implicitWidth + 10)
                        radius: 9
                        color: Brand.withOpacity(Brand.primary, 0.12)
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: NRDesign.plainInteger(row.badge)
                            font.pixelSize: NRType.captionSize + 1
                            font.weight: Font.DemiBold
                            color: Brand.primary
                        }
                    }
                }
            }
        }

        SidebarAccountArea {
            id: account
            width: parent.width
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
        }
    }

    // Detail -------------------------------------------------------------------
    Item {
        id: detail
        anchors.left: sidebar.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Item {
            id: toolbar
            width: parent.width
            height: 56
            Text {
                objectName: "navigationTitle"
                x: 24
                anchors.verticalCenter: parent.verticalCenter
                text: App.commands.sectionTitle
                textFormat: Text.PlainText
                font.pixelSize: NRType.headline.pixelSize + 2
                font.weight: Font.Bold
                color: Brand.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            // The page's own toolbar item and, for a page that asks for it
            // (`showsBalanceInTitleBar` and `openLedger()`, as the create hub
            // does), the balance: left of the window's tools.
            Row {
                anchors.right: windowTools.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Loader {
                    objectName: "pageToolbarItem"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: item !== null
                    sourceComponent: pages.currentItem && pages.currentItem.toolbarItem !== undefined
                                     ? pages.currentItem.toolbarItem : null
                }
                NRCreditsPill {
                    objectName: "titleBarBalance"
                    readonly property var page: pages.currentItem
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page !== null && page.showsBalanceInTitleBar === true && App.appState.credits !== null
                    balance: visible ? App.appState.credits.balance : 0
                    onClicked: page.openLedger()
                }
            }
            WindowToolbar {
                id: windowTools
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        StackView {
            id: pages
            objectName: "pages"
            anchors.top: toolbar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            readonly property int duration: NRDesign.reduceMotion ? 200 : 280
            readonly property real travel: NRDesign.reduceMotion ? 0 : width

            Component.onCompleted: root.showPage(StackView.Immediate)

            replaceEnter: Transition {
                NumberAnimation { property: "x"; from: pages.travel; to: 0; duration: pages.duration; easing.type: Easing.InOutQuad }
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: pages.duration; easing.type: Easing.InOutQuad }
            }
            replaceExit: Transition {
                NumberAnimation { property: "x"; from: 0; to: pages.travel; duration: pages.duration; easing.type: Easing.InOutQuad }
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: pages.duration; easing.type: Easing.InOutQuad }
            }
        }
        Connections {
            target: App.appState
            // A new section builds its page afresh; the old one goes with its state.
            function onSectionChanged() { root.showPage(StackView.Transition) }
        }
    }
}
