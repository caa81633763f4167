import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import Sorvex

// The playable stage: the poster under the picture, a spinner while the
// video loads, the load failure with "重试", the play glyph while ready and
// paused. Made only for a playable job, so no picture item exists before.
Item {
    id: root
    required property VideoPlayerController player
    property var task: null
    readonly property url videoUrl: VideoStageKit.videoUrl(task)
    readonly property url posterUrl: VideoStageKit.posterUrl(task)
    readonly property string taskId: task ? task.id : ""

    onTaskIdChanged: if (taskId !== "") player.installPlayer(videoUrl, false)
    Component.onCompleted: {
        player.videoOutput = output
        player.installPlayer(videoUrl, false)
    }
    Component.onDestruction: if (player.videoOutput === output) player.videoOutput = null

    NRThumbImage {
        anchors.fill: parent
        visible: root.posterUrl.toString() !== ""
        url: root.posterUrl
        targetPixels: 1080
        fillMode: Image.PreserveAspectFit
    }
    VideoOutput {
        id: output
        anchors.fill: parent
        visible: root.player.playerState === VideoPlayerController.Ready
        fillMode: VideoOutput.PreserveAspectFit
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: root.player.playerState === VideoPlayerController.Loading
        running: visible
    }
    Column {
        anchors.centerIn: parent
        spacing: 12
        visible: root.player.playerState === VideoPlayerController.Failed
        NRIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "exclamationmark.triangle.fill"
            size: 28
            color: Brand.danger
        }
        Text {
            objectName: "videoLoadFailedText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "视频加载失败，请检查网络"
            font: NRType.callout
            // The stage is light in the light appearance.
            color: Brand.stageText
        }
        NRRetryButton {
            objectName: "videoRetryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            onClicked: root.player.installPlayer(root.videoUrl, true)
        }
    }
    MouseArea {
        objectName: "videoPlayToggle"
        anchors.fill: parent
        enabled: root.player.playerState === VideoPlayerController.Ready
        Accessible.name: root.player.playing ? "暂停" : "播放"
        Accessible.role: Accessible.Button
        onClicked: root.player.togglePlay()
    }
    // The play mark reads on a light frame as on a dark one, and before the
    // first frame is drawn.
    NRPlayBadge {
        anchors.centerIn: parent
        visible: root.player.showPlayGlyph
        size: 48
    }
}
