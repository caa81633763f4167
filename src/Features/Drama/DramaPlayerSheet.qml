import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtMultimedia
import Sorvex

// Plays a shot's video or the episode. Demo media, or an item without an
// address, shows the placeholder art and plays nothing. Each opening makes a
// fresh player; closing the sheet pauses it and lets it go.
NRSheet {
    id: sheet
    objectName: "dramaPlayerSheet"
    property var item: null
    readonly property alias player: player

    title: item === null ? "" : item.title
    closeButton: true
    freshEachOpen: true
    minimumWidth: 560
    idealWidth: 680
    minimumHeight: 480
    idealHeight: 720

    property DramaPlayerController playerObject: DramaPlayerController { id: player }

    // The player takes the item before the sheet opens and asks it to play.
    onItemChanged: {
        player.item = item
        if (item !== null)
            open()
        else if (visible)
            close()
    }
    Component.onCompleted: {
        player.item = item
        if (item !== null)
            open()
    }
    onOpened: player.show()
    onClosed: player.close()

    Rectangle {
        id: stage
        color: "black"
        Item {
            anchors.fill: parent
            visible: player.state === DramaPlayerController.Placeholder
            PlaceholderArt { anchors.fill: parent; prompt: sheet.item === null ? "" : sheet.item.placeholderPrompt }
            Column {
                anchors.centerIn: parent
                spacing: 12
                NRIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "play.circle.fill"
                    size: 56
                    color: Qt.rgba(1, 1, 1, 0.9)
                }
                Text {
                    objectName: "dramaPlayerDemoText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "演示模式：成片为占位预览"
                    font: NRType.footnote
                    color: Qt.rgba(1, 1, 1, 0.75)
                }
            }
        }
        VideoOutput {
            id: output
            anchors.fill: parent
            visible: player.state === DramaPlayerController.Ready
            fillMode: VideoOutput.PreserveAspectFit
            Component.onCompleted: player.videoOutput = output
            Component.onDestruction: if (player.videoOutput === output) player.videoOutput = null
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: player.state === DramaPlayerController.Loading
            running: visible
            palette.dark: "white"
        }
        Column {
            anchors.centerIn: parent
            spacing: 12
            visible: player.state === DramaPlayerController.Failed
            NRIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "exclamationmark.triangle.fill"
                size: 28
                color: Brand.danger
            }
            Text {
                objectName: "dramaPlayerFailedText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "视频加载失败，请检查网络"
                font: NRType.callout
                color: Qt.rgba(1, 1, 1, 0.85)
            }
            NRRetryButton {
                objectName: "dramaPlayerRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                onClicked: player.retry()
            }
        }
    }
}
