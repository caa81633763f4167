import QtQuick
import Sorvex

// A voice message the user sent: play/stop, bars drawn from the clip's name
// and length, the length, and the transcript under it when there is one.
Column {
    id: root
    property string fileName
    property real duration: 0
    property string transcript
    readonly property bool playing: NRVoicePlayer.playingFile !== "" && NRVoicePlayer.playingFile === fileName
    readonly property string durationText: NRVoiceLook.durationText(duration)

    objectName: "nrVoiceBubble"
    spacing: 4

    NRPressableButton {
        id: button
        anchors.right: parent.right
        // The row carries the padding itself.
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Accessible.name: root.playing ? "停止播放语音" : "播放语音消息，时长 " + root.durationText
        onClicked: NRVoicePlayer.toggle(root.fileName)
        // 18-point corners, 6 at the bottom right.
        background: Item {
            Rectangle { anchors.fill: parent; radius: 18; color: Brand.lime }
            Rectangle { anchors.right: parent.right; anchors.bottom: parent.bottom; width: 18; height: 18; radius: 6; color: Brand.lime }
        }
        contentItem: Row {
            id: label
            spacing: 8
            leftPadding: 14
            rightPadding: 14
            topPadding: 12
            bottomPadding: 12
            NRIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.playing ? "stop.fill" : "play.fill"
                size: 15
                color: Brand.acidInk
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                height: 16
                spacing: 2.5
                Repeater {
                    // A plain array: the delegate model does not take a list of numbers as one.
                    model: Array.from(NRVoiceLook.bars(root.fileName, root.duration))
                    delegate: Rectangle {
                        required property real modelData
                        anchors.verticalCenter: parent.verticalCenter
                        width: 2.5
                        radius: 1.25
                        height: modelData * 16
                        color: Brand.acidInk
                    }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.durationText
                textFormat: Text.PlainText
                font.pixelSize: NRType.footnote.pixelSize
                font.weight: Font.Medium
                color: Brand.acidInk
            }
        }
    }
    Text {
        anchors.right: parent.right
        anchors.rightMargin: 4
        visible: root.transcript !== ""
        width: Math.min(implicitWidth, 320)
        text: root.transcript
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: NRType.footnote.pixelSize
        color: Brand.secondary
    }
}
