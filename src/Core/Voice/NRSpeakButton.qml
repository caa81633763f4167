import QtQuick
import Sorvex

// Reads an assistant reply aloud, or stops reading it. From the tap until
// the sound begins (the first time, while the speech engine is made) its icon
// pulses, and a tap stops the reading before it sounds.
NRPressableButton {
    id: root
    property string messageID
    property string replyText
    property bool streaming: false
    readonly property bool speaking: NRSpeechSpeaker.speakingMessageID !== "" && NRSpeechSpeaker.speakingMessageID === messageID
    readonly property bool preparing: speaking && NRSpeechSpeaker.preparing

    objectName: "nrSpeakButton"
    implicitWidth: 28
    implicitHeight: 28
    pressedScale: 0.92
    enabled: !streaming && NRVoiceLook.hasWords(replyText)
    opacity: streaming || replyText === "" ? 0.4 : 1
    Accessible.name: speaking ? "停止朗读" : "朗读这条回复"
    Accessible.description: preparing ? "正在准备朗读" : ""
    onClicked: NRSpeechSpeaker.toggle(messageID, replyText)
    containmentMask: Item {
        x: -8
        y: -8
        width: root.width + 16
        height: root.height + 16
        function contains(point) {
            const dx = point.x - root.width / 2, dy = point.y - root.height / 2, r = root.width / 2 + 8
            return dx * dx + dy * dy <= r * r
        }
    }
    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(Brand.primary.r, Brand.primary.g, Brand.primary.b, 0.06)
    }
    contentItem: Item {
        NRIcon {
            anchors.centerIn: parent
            name: root.speaking ? "speaker.wave.2.fill" : "speaker.wave.1"
            size: 13
            color: root.speaking ? Brand.lime : Brand.secondary
            // Pulses while the reading is prepared (dimmed without motion):
            // the same icon, so the tap makes no new items.
            opacity: root.preparing && NRDesign.reduceMotion ? 0.4 : 1
            SequentialAnimation on opacity {
                running: root.preparing && !NRDesign.reduceMotion
                loops: Animation.Infinite
                alwaysRunToEnd: true
                NumberAnimation { to: 0.3; duration: 450; easing.type: Easing.InOutQuad }
                NumberAnimation { to: 1; duration: 450; easing.type: Easing.InOutQuad }
            }
        }
    }
}
