import QtQuick
import QtMultimedia
import Sorvex

// A video of the service in a frame of its own, over the shared player: it
// opens the sound device on the first play and only where the machine has
// one. With `controls` a tap plays and pauses and a play glyph shows while
// it stands still; `autoPlay` starts it as soon as it is ready.
//
//     VideoClipPlayer { source: controller.videoUrl }
Item {
    id: root
    property url source
    property bool autoPlay: false
    property bool controls: true
    readonly property alias player: player

    VideoPlayerController {
        id: player
        source: root.source
        videoOutput: output
    }
    Component.onCompleted: if (autoPlay) player.play()
    Rectangle { anchors.fill: parent; color: "black"; visible: root.controls }
    VideoOutput {
        id: output
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }
    MouseArea {
        objectName: "videoClipToggle"
        anchors.fill: parent
        visible: root.controls
        Accessible.role: Accessible.Button
        Accessible.name: player.playing ? "暂停" : "播放"
        onClicked: player.playing ? player.stageHidden() : player.play()
    }
    NRPlayBadge {
        anchors.centerIn: parent
        visible: root.controls && !player.playing
        size: 48
    }
}
