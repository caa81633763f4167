import QtQuick
import QtMultimedia
import Sorvex

// The inline player of a task result. It never starts by itself: a tap plays
// and pauses. The card makes it only while its frame is on screen.
Item {
    id: root
    property url source
    objectName: "inlinePlayer"

    MediaPlayer {
        id: player
        source: root.source
        videoOutput: output
    }
    // The sound device is opened on the first play, not for a player that
    // is only shown.
    Component {
        id: sound
        AudioOutput {}
    }
    function toggle() {
        if (player.playbackState === MediaPlayer.PlayingState) {
            player.pause()
            return
        }
        if (!player.audioOutput)
            player.audioOutput = sound.createObject(player)
        player.play()
    }
    Rectangle { anchors.fill: parent; color: "black" }
    VideoOutput {
        id: output
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }
    MouseArea {
        anchors.fill: parent
        Accessible.role: Accessible.Button
        Accessible.name: player.playbackState === MediaPlayer.PlayingState ? "暂停" : "播放"
        onClicked: root.toggle()
    }
    Rectangle {
        anchors.centerIn: parent
        visible: player.playbackState !== MediaPlayer.PlayingState
        width: 48
        height: 48
        radius: 24
        color: Qt.rgba(0, 0, 0, 0.45)
        NRIcon {
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 2
            name: "play.fill"
            size: 20
            color: Qt.rgba(1, 1, 1, 0.95)
        }
    }
}
