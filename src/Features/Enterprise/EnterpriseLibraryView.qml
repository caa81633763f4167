import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The organisation's shared asset space: kind chips and the count above a
// four-column grid of tiles that pages on as the last tile appears; the
// sign-in hint, the no-organisation guide, the first-load spinner, the error
// with its retry and the empty state otherwise. Under the grid, a further
// page's spinner, or why it failed with "重试". The share button opens the
// picker; a tile opens the asset's detail on the hub's stack. While shown it
// reloads on the window's refresh command.
Item {
    id: page
    objectName: "enterpriseLibraryView"
    property AppState appState: App.appState
    property EnterpriseStore store: App.enterpriseStore
    readonly property alias controller: library
    readonly property StackView stack: StackView.view

    EnterpriseLibraryController {
        id: library
        objectName: "enterpriseLibraryController"
        appState: page.appState
        store: page.store
    }
    SectionRefresh { reloader: library; active: page.visible }

    onVisibleChanged: if (visible) library.pageShown()
    Component.onCompleted: if (visible) library.pageShown()

    function openAsset(id) {
        if (page.stack)
            page.stack.push(PageRoutes.url(PageRoutes.EnterpriseAssetDetail), { assetID: id })
    }

    AuroraBackground { anchors.fill: parent; spotlight: false }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: "企业素材库"
        stack: page.stack
        NRPressableButton {
            id: shareButton
            objectName: "enterpriseShareButton"
            visible: library.shareButtonShown
            Accessible.name: "分享我的作品到企业空间"
            leftPadding: 12
            rightPadding: 12
            topPadding: 8
            bottomPadding: 8
            containmentMask: NRCapsuleMask { width: shareButton.width; height: shareButton.height }
            onClicked: sharePicker.open()
            background: Rectangle {
                radius: height / 2
                color: Brand.lime
                NRAcidGloss { anchors.fill: parent }
            }
            contentItem: Row {
                spacing: 4
                NRIcon { name: "square.and.arrow.up"; size: NRType.smallIconSize; color: Brand.acidInk; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: "分享作品"
                    font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                    color: Brand.acidInk
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    GridView {
        id: grid
        objectName: "enterpriseGrid"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(page.width - 32, 960)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }
        // Four columns whatever the width; 12 points between tiles.
        cellWidth: Math.floor(width / 4)
        cellHeight: cellWidth - 12 + 58
        model: library.content === EnterpriseLibraryController.Grid ? page.store.items : null
        delegate: Item {
            id: cell
            required property string assetId
            required property string displayTitle
            required property bool isVideo
            required property string thumbSource
            required property string ownerName
            required property string timeText
            required property string accessibleName
            width: grid.cellWidth
            height: grid.cellHeight
            // The store loads the next page only for the last tile, and only when more exist.
            Component.onCompleted: library.tileShown(assetId)
            EnterpriseAssetCell {
                x: 6
                width: parent.width - 12
                assetId: cell.assetId
                displayTitle: cell.displayTitle
                isVideo: cell.isVideo
                thumbSource: cell.thumbSource
                ownerName: cell.ownerName
                timeText: cell.timeText
                accessibleName: cell.accessibleName
                onOpen: page.openAsset(cell.assetId)
            }
        }

        header: ColumnLayout {
            width: grid.width
            spacing: 12

            Item { implicitHeight: 4 }

            // Filter row: shown in every state.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 6
                Layout.rightMargin: 6
                spacing: 8
                Repeater {
                    model: library.filters
                    delegate: NRChip {
                        required property var modelData
                        required property int index
                        objectName: "enterpriseFilter" + index
                        title: modelData.title
                        selected: modelData.selected
                        onClicked: library.chooseFilter(index)
                    }
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "enterpriseCount"
                    visible: library.countText !== ""
                    text: library.countText
                    font.pixelSize: NRType.caption2Size
                    color: Brand.withOpacity(Brand.primary, 0.35)
                }
            }

            NREmptyState {
                objectName: "enterpriseSignedOut"
                visible: library.content === EnterpriseLibraryController.SignedOut
                Layout.fillWidth: true
                icon: "building.2"
                text: library.signedOutText
            }

            // The no-organisation guide.
            NRGlassCard {
                objectName: "enterpriseNoOrg"
                visible: library.content === EnterpriseLibraryController.NoOrganisation
                Layout.fillWidth: true
                Layout.topMargin: 24
                Layout.leftMargin: 6
                Layout.rightMargin: 6
                implicitHeight: guide.implicitHeight + 40
                radius: 20
                ColumnLayout {
                    id: guide
                    anchors.centerIn: parent
                    width: parent.width - 40
                    spacing: 12
                    NRIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "building.2"
                        size: 40
                        color: Brand.lime
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: library.noOrgTitle
                        font: NRType.title3
                        color: Brand.primary
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: library.noOrgText
                        font: NRType.footnote
                        color: Brand.secondary
                    }
                    NRLimeCTA {
                        objectName: "enterpriseLearnMore"
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        text: "了解企业版"
                        onClicked: library.learnMore()
                    }
                }
            }

            Item {
                objectName: "enterpriseFirstLoad"
                visible: library.content === EnterpriseLibraryController.FirstLoad
                Layout.fillWidth: true
                implicitHeight: 80 + spinner.implicitHeight
                BusyIndicator {
                    id: spinner
                    y: 80
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                    palette.dark: Brand.lime
                    Accessible.name: "加载中"
                }
            }

            ColumnLayout {
                objectName: "enterpriseLoadFailed"
                visible: library.content === EnterpriseLibraryController.LoadFailed
                Layout.fillWidth: true
                Layout.topMargin: 80
                spacing: 12
                NRFailureText {
                    Layout.fillWidth: true
                    text: library.errorText
                }
                NRRetryButton {
                    objectName: "enterpriseRetry"
                    Layout.alignment: Qt.AlignHCenter
                    title: "重新加载"
                    onClicked: library.reload()
                }
            }

            NREmptyState {
                objectName: "enterpriseEmpty"
                visible: library.content === EnterpriseLibraryController.Empty
                Layout.fillWidth: true
                icon: "shippingbox"
                text: library.emptyText
                hint: library.emptyHint
            }

            Item { implicitHeight: 0 }
        }

        footer: NRPageFooter {
            width: grid.width
            loading: page.store.loadingMore
            failure: page.store.moreError !== null ? page.store.moreError : ""
            onRetry: library.retryMore()
        }
    }

    NRSheet {
        id: sharePicker
        objectName: "enterpriseSharePicker"
        title: "分享我的作品"
        closeButton: true
        freshEachOpen: true
        EnterpriseSharePicker {
            anchors.fill: parent
            onShared: sharePicker.close()
        }
    }
}
