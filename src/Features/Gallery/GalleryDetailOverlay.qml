import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The full-window detail of one work: a dark card with the picture (zoomable),
// number, author, engine and prompt; share, download and close above it and
// "复刻这句咒语" below. It grows out of its tile: a copy of the tile's picture
// flies from the tile's rectangle into the card while the chrome fades in
// (a plain fade under reduce motion). A tap outside, the close button, a
// vertical drag or the replicate action close it.
Item {
    id: root
    required property var work
    /// The tile's rectangle in this item's coordinates; empty without a tile.
    property rect sourceRect: Qt.rect(0, 0, 0, 0)
    property bool settled: false
    /// The picture has reached the card; the flying copy is gone.
    property bool landed: NRDesign.reduceMotion || sourceRect.width <= 0
    readonly property bool reduceMotion: NRDesign.reduceMotion
    /// Tells the page to remove the overlay.
    signal closed()

    readonly property alias controller: detail
    readonly property real ratio: Math.max(0.01, work.aspectRatio)
    /// The corners of the picture, in the card as in its tile.
    readonly property real pictureRadius: 16

    GalleryDetailController {
        id: detail
        work: root.work
        appState: App.appState
        draft: App.createDraft
        onCloseRequested: root.closed()
    }

    function dismiss() {
        if (closing.running || flyBack.running)
            return
        root.settled = false
        detail.resetDrag()
        if (root.reduceMotion || root.sourceRect.width <= 0) {
            closing.start()
        } else {
            const target = root.pictureRect()
            hero.x = target.x; hero.y = target.y; hero.width = target.width; hero.height = target.height
            root.landed = false
            flyBack.start()
        }
    }
    // Where the picture lies in the card, fitted whole.
    function pictureRect(): rect {
        const slot = imageSlot.mapToItem(root, 0, 0, imageSlot.width, imageSlot.height)
        const w = Math.min(slot.width, slot.height * root.ratio)
        const h = w / root.ratio
        return Qt.rect(slot.x + (slot.width - w) / 2, slot.y + (slot.height - h) / 2, w, h)
    }

    opacity: reduceMotion ? 0 : 1
    Component.onCompleted: {
        if (root.reduceMotion) {
            fadeIn.start()
        } else if (root.sourceRect.width > 0) {
            hero.x = root.sourceRect.x; hero.y = root.sourceRect.y
            hero.width = root.sourceRect.width; hero.height = root.sourceRect.height
            flyIn.start()
        } else {
            root.settled = true
        }
    }
    NumberAnimation on opacity { id: fadeIn; running: false; to: 1; duration: 200; easing.type: Easing.OutQuad
        onStopped: root.settled = true }
    SequentialAnimation {
        id: closing
        NumberAnimation { target: root; property: "opacity"; to: 0; duration: root.reduceMotion ? 120 : 200; easing.type: Easing.OutQuad }
        ScriptAction { script: root.closed() }
    }
    SequentialAnimation {
        id: flyIn
        PauseAnimation { duration: 220 }
        ScriptAction { script: { root.settled = true; const t = root.pictureRect(); toX.to = t.x; toY.to = t.y; toW.to = t.width; toH.to = t.height } }
        ParallelAnimation {
            NumberAnimation { id: toX; target: hero; property: "x"; duration: 300; easing.type: Easing.OutQuad }
            NumberAnimation { id: toY; target: hero; property: "y"; duration: 300; easing.type: Easing.OutQuad }
            NumberAnimation { id: toW; target: hero; property: "width"; duration: 300; easing.type: Easing.OutQuad }
            NumberAnimation { id: toH; target: hero; property: "height"; duration: 300; easing.type: Easing.OutQuad }
        }
        ScriptAction { script: root.landed = true }
    }
    SequentialAnimation {
        id: flyBack
        ParallelAnimation {
            NumberAnimation { target: hero; property: "x"; to: root.sourceRect.x; duration: 200; easing.type: Easing.OutQuad }
            NumberAnimation { target: hero; property: "y"; to: root.sourceRect.y; duration: 200; easing.type: Easing.OutQuad }
            NumberAnimation { target: hero; property: "width"; to: root.sourceRect.width; duration: 200; easing.type: Easing.OutQuad }
            NumberAnimation { target: hero; property: "height"; to: root.sourceRect.height; duration: 200; easing.type: Easing.OutQuad }
        }
        ScriptAction { script: root.closed() }
    }

    // Backdrop: darkens as the detail settles, lightens with a drag.
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: (root.settled ? 1 : 0) * detail.backdropFactor
        Behavior on opacity { enabled: !dragger.active; NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        MouseArea {
            anchors.fill: parent
            onClicked: root.dismiss()
        }
    }

    Item {
        id: card
        objectName: "galleryDetailCard"
        anchors.centerIn: parent
        width: Math.max(0, Math.min(720, root.width - 40))
        height: Math.max(0, Math.min(820, root.height - 40))
        opacity: root.settled || root.reduceMotion ? 1 : 0.0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }

        NRShadow {
            anchors.fill: parent
            radius: 28
            blur: 40
            offsetY: 12
            color: Qt.rgba(0, 0, 0, 0.5)
        }
        Rectangle {
            anchors.fill: parent
            radius: 28
            color: "black"
            border.width: 1
            border.color: Brand.onDarkHairline
        }
        // Keeps clicks on the card from reaching the backdrop.
        MouseArea { anchors.fill: parent }

        DragHandler {
            id: dragger
            target: null
            dragThreshold: 12
            onTranslationChanged: if (active) detail.dragChanged(translation.x, translation.y)
            onActiveChanged: {
                if (active)
                    return
                if (detail.dragEnded(translation.x, translation.y, centroid.velocity.y))
                    root.dismiss()
            }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // Top bar.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 12
                opacity: root.settled ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
                GalleryNavCircle {
                    id: shareButton
                    objectName: "detailShare"
                    visible: detail.mediaUrl.toString() !== ""
                    icon.name: "square.and.arrow.up"
                    Accessible.name: "分享作品"
                    onClicked: shareMenu.popup(shareButton, 0, shareButton.height + 4)
                    MediaShare { id: share; url: detail.mediaUrl; kind: MediaShare.Image }
                    NRMenu {
                        id: shareMenu
                        NRMenuItem {
                            text: share.copyLinkTitle
                            icon.name: "link"
                            enabled: share.canCopyLink
                            onTriggered: share.copyLink()
                        }
                        NRMenuItem {
                            text: share.saveTitle
                            icon.name: "square.and.arrow.down"
                            enabled: !detail.saving
                            onTriggered: detail.download()
                        }
                    }
                }
                GalleryNavCircle {
                    objectName: "detailDownload"
                    visible: detail.mediaUrl.toString() !== ""
                    enabled: !detail.saving
                    icon.name: detail.saving ? "ellipsis" : "square.and.arrow.down"
                    Accessible.name: "下载图片"
                    onClicked: detail.download()
                }
                Item { Layout.fillWidth: true; Layout.preferredHeight: 1 }
                GalleryNavCircle {
                    objectName: "detailClose"
                    icon.name: "xmark"
                    Accessible.name: "关闭详情"
                    onClicked: root.dismiss()
                }
            }

            // The picture, following a vertical drag.
            Item {
                id: imageSlot
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Item {
                    width: parent.width
                    height: parent.height
                    y: detail.dragOffset
                    Behavior on y { enabled: !dragger.active; SpringAnimation { spring: 4; damping: 0.5 } }
                    visible: root.landed
                    // The picture's own rectangle, rounded; a zoomed picture
                    // moves inside it.
                    RoundedClip {
                        objectName: "detailPictureFrame"
                        anchors.centerIn: parent
                        width: Math.min(parent.width, parent.height * root.ratio)
                        height: width / root.ratio
                        radius: root.pictureRadius
                        Loader {
                            anchors.fill: parent
                            sourceComponent: detail.detailImageUrl.toString() !== "" ? zoomable : placeholder
                        }
                    }
                }
            }

            // Information panel.
            Item {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                Layout.preferredHeight: info.implicitHeight + 32
                opacity: root.settled ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
                Rectangle {
                    anchors.fill: parent
                    radius: 20
                    color: Qt.rgba(1, 1, 1, 0.06)
                    border.width: 0.5
                    border.color: Qt.rgba(1, 1, 1, 0.12)
                }
                ColumnLayout {
                    id: info
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        Rectangle {
                            visible: detail.numberText !== ""
                            implicitWidth: numberLabel.implicitWidth + 20
                            implicitHeight: numberLabel.implicitHeight + 10
                            radius: height / 2
                            color: Brand.lime
                            Text {
                                id: numberLabel
                                anchors.centerIn: parent
                                text: detail.numberText
                                textFormat: Text.PlainText
                                font.pixelSize: NRType.captionSize + 1
                                font.weight: Font.Bold
                                color: Brand.acidInk
                            }
                        }
                        Text {
                            objectName: "detailAuthor"
                            Layout.fillWidth: true
                            text: detail.authorText
                            textFormat: Text.PlainText
                            font: NRType.headline
                            color: "white"
                            elide: Text.ElideRight
                        }
                        Text {
                            text: detail.engineLabel
                            textFormat: Text.PlainText
                            font.family: NRType.monoLabel.family
                            font.pixelSize: NRType.monoLabel.pixelSize
                            font.weight: NRType.monoLabel.weight
                            font.letterSpacing: NRType.monoTracking
                            font.capitalization: Font.AllUppercase
                            color: Qt.rgba(1, 1, 1, 0.6)
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: root.work.prompt
                        textFormat: Text.PlainText
                        font: NRType.footnote
                        color: Qt.rgba(1, 1, 1, 0.75)
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                    NRLimeCTA {
                        objectName: "detailReplicate"
                        Layout.fillWidth: true
                        text: "复刻这句咒语"
                        onClicked: detail.replicate()
                    }
                }
            }
        }
    }

    // The copy of the tile's picture that flies between the tile and the card.
    Item {
        id: hero
        visible: !root.landed
        RoundedClip {
            anchors.fill: parent
            radius: root.pictureRadius
            NRThumbImage {
                anchors.fill: parent
                visible: GalleryWorkText.tileImageUrlOf(root.work).toString() !== ""
                url: GalleryWorkText.tileImageUrlOf(root.work)
                targetPixels: 540
                fillMode: NRThumbView.PreserveAspectCrop
                Rectangle { anchors.fill: parent; color: Qt.rgba(1, 1, 1, 0.06) }
            }
            PlaceholderArt {
                anchors.fill: parent
                visible: GalleryWorkText.tileImageUrlOf(root.work).toString() === ""
                prompt: root.work.prompt
            }
        }
    }

    Component {
        id: zoomable
        ZoomableImage {
            NRThumbImage {
                id: picture
                width: parent.width
                height: parent.height
                url: detail.detailImageUrl
                targetPixels: 2048
                fillMode: NRThumbView.PreserveAspectFit
                Accessible.role: Accessible.Graphic
                Accessible.name: "作品图片"
                Rectangle {
                    anchors.fill: parent
                    visible: !picture.failed
                    color: Qt.rgba(1, 1, 1, 0.06)
                    BusyIndicator { anchors.centerIn: parent; running: parent.visible; palette.dark: Brand.neon }
                }
                PlaceholderArt { anchors.fill: parent; visible: picture.failed; prompt: root.work.prompt }
            }
        }
    }
    Component {
        id: placeholder
        PlaceholderArt { prompt: root.work.prompt }
    }
}
