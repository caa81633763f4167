import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// One feed of the gallery: a lazy list of grid rows (tiles of one row share
// its height) under the feed's own header, with the status block below.
ListView {
    id: feed
    required property GalleryPageController page
    required property GalleryStore store
    required property GalleryWorksModel works
    /// The latest feed pages itself when its last tile comes into view.
    property bool latest: false
    /// What stands above the tiles.
    property Component headerContent
    /// None, the spinner, the empty block with `emptyText`, or the failed
    /// page's `failure` with "重试".
    property int status: GalleryPageController.None
    property string emptyText
    /// Why the feed's last page failed, while it waits for "重试" (also under
    /// the empty block, when the first page failed).
    property string failure
    property string emptyIcon: "square.grid.2x2"
    signal workOpened(Item tile, var work)
    signal retryRequested()

    clip: true
    // Rows are made only as they come into view.
    cacheBuffer: 0
    spacing: 12
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    model: GalleryGridRows {
        id: rows
        source: feed.works
        width: Math.max(0, feed.width - 32)
    }

    function checkLastRow() {
        // A feed not shown asks for nothing.
        if (!feed.latest || !feed.visible || feed.count === 0)
            return
        const last = feed.itemAtIndex(feed.count - 1)
        if (last)
            last.announceLast()
    }
    Connections {
        target: feed.store
        // A page that arrived while its last row was already in view.
        function onIsLoadingChanged() { if (!feed.store.isLoading) feed.checkLastRow() }
    }

    header: Item {
        width: feed.width
        height: headerLoader.height + 8
        Loader {
            id: headerLoader
            y: 4
            width: parent.width
            sourceComponent: feed.headerContent
        }
    }

    delegate: Item {
        id: row
        required property var works
        required property int firstIndex
        required property real rowHeight
        required property real pictureHeight
        width: feed.width
        height: rowHeight

        function announceLast() {
            if (works.length > 0)
                feed.page.tileAppeared(works[works.length - 1].id)
        }
        Component.onCompleted: if (feed.latest) announceLast()
        onWorksChanged: if (feed.latest) announceLast()

        Row {
            x: (row.width - rows.gridWidth) / 2
            spacing: 12
            Repeater {
                model: row.works
                delegate: Item {
                    id: slot
                    required property var modelData
                    width: rows.columnWidth
                    height: row.rowHeight
                    GalleryCell {
                        id: cell
                        width: parent.width
                        height: parent.height
                        work: slot.modelData
                        pictureHeight: row.pictureHeight
                        liking: feed.store.likingIDs.indexOf(slot.modelData.id) >= 0
                        heroActive: feed.page.detailWorkId === slot.modelData.id
                        onLikeTapped: feed.page.like(slot.modelData)
                        onOpened: feed.workOpened(cell, slot.modelData)
                    }
                }
            }
        }
    }

    footer: Item {
        width: feed.width
        height: feed.status === GalleryPageController.Empty ? emptyColumn.implicitHeight + 120
                                                            : pageFooter.implicitHeight
        NRPageFooter {
            id: pageFooter
            width: parent.width
            visible: feed.status !== GalleryPageController.Empty
            loading: feed.status === GalleryPageController.Loading
            failure: feed.status === GalleryPageController.Failed ? feed.failure : ""
            onRetry: feed.retryRequested()
        }
        Column {
            id: emptyColumn
            anchors.centerIn: parent
            visible: feed.status === GalleryPageController.Empty
            spacing: 12
            NRBubbleDissolve {
                anchors.horizontalCenter: parent.horizontalCenter
                systemImage: feed.emptyIcon
                size: 40
            }
            // Why the feed could not load, or that it holds nothing: read
            // out as it changes, which a plain Text does not do.
            NRFailureText {
                objectName: "feedEmptyText"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, feed.width - 32)
                text: feed.emptyText
                color: Brand.secondary
            }
            NRRetryButton {
                objectName: "feedEmptyRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: feed.failure !== ""
                onClicked: feed.retryRequested()
            }
        }
    }
}
