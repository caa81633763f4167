import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The gallery section's page: the feed switcher ("为你推荐" / "最新"), the
// chosen feed, and the detail of an open work over everything. Built afresh
// on every visit; the feeds and the chosen one live in the gallery store.
Item {
    id: root
    property GalleryStore store: App.galleryStore
    property AppState appState: App.appState
    readonly property alias controller: ctl

    GalleryPageController {
        id: ctl
        store: root.store
        appState: root.appState
    }
    Component.onCompleted: ctl.start()

    AuroraBackground { anchors.fill: parent }

    // Feed switcher.
    Row {
        id: switcher
        x: 16
        y: 4
        width: root.width - 32
        height: 40
        spacing: 4
        Repeater {
            model: [ { label: "为你推荐", tab: GalleryStore.ForYou }, { label: "最新", tab: GalleryStore.Latest } ]
            delegate: NRPressableButton {
                id: tabButton
                required property var modelData
                readonly property bool selected: root.store.tab === modelData.tab
                objectName: "feedTab" + modelData.tab
                width: (switcher.width - 4) / 2
                height: switcher.height
                Accessible.name: modelData.label
                Accessible.role: Accessible.PageTab
                Accessible.selected: selected
                onClicked: ctl.selectTab(modelData.tab)
                background: Item {
                    NRGlassCapsule { anchors.fill: parent; visible: !tabButton.selected }
                    Rectangle {
                        anchors.fill: parent
                        visible: tabButton.selected
                        radius: height / 2
                        color: Brand.lime
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            gradient: Gradient {
                                GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.32) }
                                GradientStop { position: 0.25; color: Qt.rgba(1, 1, 1, 0.06) }
                                GradientStop { position: 0.5; color: "transparent" }
                            }
                        }
                    }
                }
                contentItem: Item {
                    Text {
                        anchors.centerIn: parent
                        text: tabButton.modelData.label
                        textFormat: Text.PlainText
                        font.pixelSize: NRType.callout.pixelSize
                        font.weight: Font.DemiBold
                        color: tabButton.selected ? Brand.acidInk : Brand.primary
                    }
                }
            }
        }
    }

    GalleryFeed {
        id: forYouFeed
        objectName: "forYouFeed"
        anchors.top: switcher.bottom
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.store.tab === GalleryStore.ForYou
        page: ctl
        store: root.store
        works: root.store.forYouWorks
        status: ctl.forYouStatus
        emptyText: ctl.forYouEmptyText
        emptyIcon: "sparkles.rectangle.stack"
        headerContent: Component {
            GalleryBanner { width: forYouFeed.width; page: ctl }
        }
        onWorkOpened: (tile, work) => root.openWork(tile, work)
    }
    GalleryFeed {
        id: latestFeed
        objectName: "latestFeed"
        anchors.fill: forYouFeed
        visible: root.store.tab === GalleryStore.Latest
        latest: true
        page: ctl
        store: root.store
        works: root.store.works
        status: ctl.latestStatus
        emptyText: ctl.latestEmptyText
        failure: ctl.latestFailure
        onRetryRequested: ctl.retryNextPage()
        headerContent: Component {
            GallerySearchBar { width: latestFeed.width; page: ctl }
        }
        onWorkOpened: (tile, work) => root.openWork(tile, work)
    }

    // The open work.
    property rect heroRect: Qt.rect(0, 0, 0, 0)
    function openWork(tile: Item, work: var) {
        root.heroRect = tile.mapToItem(root, 0, 0, tile.width, tile.width / Math.max(0.01, work.aspectRatio))
        ctl.openDetail(work)
    }
    Loader {
        id: detailLoader
        objectName: "galleryDetail"
        anchors.fill: parent
        active: ctl.detailWorkId !== ""
        sourceComponent: GalleryDetailOverlay {
            work: ctl.detailWork
            sourceRect: root.heroRect
            onClosed: ctl.closeDetail()
        }
    }
}
