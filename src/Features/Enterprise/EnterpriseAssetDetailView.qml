import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// One asset of the shared space, read live from the store by id: the
// zoomable picture, or the video poster that becomes a player on the first
// tap; the kind, the sharer and the time, the prompt and the engine; and the
// action bar (复刻, 分享 — the link copied —, 移出 after its confirmation).
// Once the asset has left the list it stays readable as a snapshot.
Item {
    id: page
    objectName: "enterpriseAssetDetailView"
    property AppState appState: App.appState
    property string assetID
    readonly property alias controller: detail
    readonly property StackView stack: StackView.view

    EnterpriseAssetDetailController {
        id: detail
        objectName: "enterpriseAssetDetailController"
        store: App.enterpriseStore
        appState: page.appState
        draft: App.createDraft
        videoDraft: App.videoDraft
        assetID: page.assetID
        onCloseRequested: if (page.stack && page.stack.currentItem === page) page.stack.pop()
    }
    Component.onCompleted: detail.pageShown()
    onVisibleChanged: if (!visible) detail.pageHidden()
    Component.onDestruction: detail.pageHidden()

    AuroraBackground { anchors.fill: parent; spotlight: false }

    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: detail.title
        stack: page.stack
    }

    NREmptyState {
        objectName: "enterpriseAssetGone"
        visible: detail.state === EnterpriseAssetDetailController.Gone
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        icon: "shippingbox"
        text: detail.goneText
    }

    Flickable {
        id: scroll
        objectName: "enterpriseAssetScroll"
        visible: detail.state !== EnterpriseAssetDetailController.Gone
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: body.implicitHeight + 32 + (actionBar.visible ? 72 : 0)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { }

        NRContentWidth {
            x: 16
            y: 16
            width: scroll.width - 32
            maxWidth: 760

            ColumnLayout {
                id: body
                width: parent.width
                spacing: 20

                // Read-only banner.
                NRListCard {
                    objectName: "enterpriseReadOnlyBanner"
                    visible: detail.state === EnterpriseAssetDetailController.Snapshot
                    Layout.fillWidth: true
                    implicitHeight: bannerRow.implicitHeight + 24
                    radius: 16
                    RowLayout {
                        id: bannerRow
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 8
                        NRIcon { name: "exclamationmark.triangle.fill"; size: 13; color: "orange" }
                        Text {
                            Layout.fillWidth: true
                            text: detail.readOnlyBanner
                            wrapMode: Text.Wrap
                            font: NRType.footnote
                            color: Brand.secondary
                        }
                    }
                }

                // Picture preview.
                RoundedClip {
                    id: picture
                    objectName: "enterpriseImagePreview"
                    visible: !detail.isVideo
                    Layout.fillWidth: true
                    Layout.preferredHeight: 420
                    radius: 20
                    readonly property bool loaded: full.phase === NRThumbView.Success
                    readonly property bool failed: full.phase === NRThumbView.Failure
                    Rectangle {
                        anchors.fill: parent
                        visible: !picture.loaded && !picture.failed
                        color: Brand.withOpacity(Brand.primary, 0.06)
                        BusyIndicator {
                            anchors.centerIn: parent
                            running: parent.visible
                            palette.dark: Brand.lime
                        }
                    }
                    PlaceholderArt {
                        anchors.fill: parent
                        visible: picture.failed
                        prompt: detail.title
                    }
                    ZoomableImage {
                        anchors.fill: parent
                        NRThumbView {
                            id: full
                            anchors.fill: parent
                            url: picture.visible ? detail.resultUrl : ""
                            fillMode: NRThumbView.PreserveAspectFit
                            targetPixels: 4096
                            cached: false
                            visible: picture.loaded
                        }
                    }
                }

                // Video preview: the poster until the first tap, then the player.
                RoundedClip {
                    id: video
                    objectName: "enterpriseVideoPreview"
                    visible: detail.isVideo
                    Layout.fillWidth: true
                    Layout.preferredHeight: 320
                    radius: 20
                    Accessible.role: Accessible.Button
                    Accessible.name: "播放视频素材"
                    readonly property bool hasPoster: detail.posterUrl.toString() !== ""
                    Rectangle {
                        anchors.fill: parent
                        color: Brand.withOpacity(Brand.primary, 0.06)
                    }
                    NRThumbImage {
                        anchors.fill: parent
                        visible: video.hasPoster && !detail.playerActive
                        url: video.visible ? detail.posterUrl : ""
                        targetPixels: 960
                        fillMode: Image.PreserveAspectFit
                    }
                    NRIcon {
                        anchors.centerIn: parent
                        visible: video.hasPoster && !detail.playerActive
                        name: "play.circle.fill"
                        size: 56
                        color: Brand.onDarkText
                    }
                    Loader {
                        id: playerLoader
                        objectName: "enterpriseVideoPlayer"
                        anchors.fill: parent
                        active: detail.playerActive
                        sourceComponent: VideoClipPlayer {
                            source: detail.resultUrl
                            autoPlay: true
                            controls: false
                        }
                    }
                    TapHandler { onTapped: detail.play() }
                }

                // Info block.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Row {
                            spacing: 4
                            NRIcon { name: detail.kindIcon; size: NRType.smallIconSize; color: Brand.lime; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                text: detail.kindLabel
                                font: NRType.withWeight(NRType.footnote, Font.Medium)
                                color: Brand.lime
                            }
                        }
                        Text {
                            objectName: "enterpriseOwner"
                            Layout.fillWidth: true
                            text: detail.ownerText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: NRType.footnote
                            color: Brand.secondary
                        }
                        Text {
                            visible: detail.timeText !== ""
                            text: detail.timeText
                            textFormat: Text.PlainText
                            font.pixelSize: NRType.caption2Size
                            color: Brand.withOpacity(Brand.secondary, 0.7)
                        }
                    }
                    NRGlassCard {
                        objectName: "enterprisePromptCard"
                        visible: detail.prompt !== null
                        Layout.fillWidth: true
                        implicitHeight: promptColumn.implicitHeight + 28
                        radius: 14
                        ColumnLayout {
                            id: promptColumn
                            anchors.fill: parent
                            anchors.margins: 14
                            spacing: 8
                            Text {
                                text: "提示词"
                                font.pixelSize: NRType.captionSize
                                font.weight: Font.DemiBold
                                color: Brand.secondary
                            }
                            TextEdit {
                                Layout.fillWidth: true
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                text: detail.prompt !== null ? detail.prompt : ""
                                font: NRType.callout
                                color: Brand.primary
                                selectionColor: Brand.withOpacity(Brand.lime, 0.4)
                            }
                        }
                    }
                    Text {
                        objectName: "enterpriseEngine"
                        visible: detail.engineText !== ""
                        text: detail.engineText
                        textFormat: Text.PlainText
                        font: NRType.footnote
                        color: Brand.secondary
                    }
                }
            }
        }
    }

    NRGlassActionBar {
        id: actionBar
        objectName: "enterpriseActionBar"
        visible: detail.state === EnterpriseAssetDetailController.Live
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(page.width, 420)
        NRGlassActionButton {
            objectName: "enterpriseReplicate"
            icon.name: "doc.on.doc"
            title: detail.replicateTitle
            tone: "accent"
            enabled: detail.replicateEnabled
            onClicked: detail.replicate()
        }
        NRGlassActionButton {
            objectName: "enterpriseShareLink"
            icon.name: "square.and.arrow.up"
            title: "分享"
            enabled: detail.resultUrl.toString() !== ""
            onClicked: detail.shareLink()
        }
        NRGlassActionButton {
            objectName: "enterpriseRemove"
            visible: detail.canDelete
            icon.name: "trash"
            title: detail.removeTitle
            tone: "danger"
            enabled: detail.removeEnabled
            onClicked: detail.requestRemove()
        }
    }

    NRConfirmDialog {
        id: removeConfirm
        objectName: "enterpriseRemoveConfirm"
        title: "把该素材移出企业空间？"
        message: "只移出企业空间快照，不影响来源作品。"
        confirmTitle: "移出"
        destructive: true
        onConfirmed: detail.confirmRemove()
        onClosed: detail.cancelRemove()
    }
    Connections {
        target: detail
        function onConfirmingRemoveChanged() {
            if (detail.confirmingRemove)
                removeConfirm.open()
        }
    }
}
