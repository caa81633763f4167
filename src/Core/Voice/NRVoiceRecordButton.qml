import QtQuick
import Sorvex

// A round microphone button for hold-to-talk with drag-up-to-cancel.
Item {
    id: root
    required property NRVoiceFlow flow
    property bool available: true
    readonly property bool recording: flow.step === NRVoiceFlow.Recording
    property bool pressing: false
    property real pressY: 0

    objectName: "nrVoiceRecordButton"
    implicitWidth: 40
    implicitHeight: 40
    opacity: available ? 1 : 0.6
    scale: recording ? 1.08 : 1
    Behavior on scale { NumberAnimation { duration: NRDesign.reduceMotion ? 0 : 180; easing.type: Easing.InOutQuad } }
    Accessible.role: Accessible.Button
    Accessible.name: available ? "按住说话" : "麦克风不可用，请在设置中开启权限"

    NRGlassCapsule { anchors.fill: parent }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Brand.danger
        visible: root.recording
    }
    NRIcon {
        anchors.centerIn: parent
        name: root.recording ? "mic.fill" : "mic"
        size: 17
        color: !root.available ? Brand.disabledInk : (root.recording ? "white" : Brand.primary)
    }
    MouseArea {
        anchors.fill: parent
        anchors.margins: -2
        preventStealing: true
        onPressed: (mouse) => {
            if (!root.pressing) {
                root.pressing = true
                root.pressY = mouse.y
                root.flow.beginPress()
            }
            root.flow.recorder.setCancelCandidate(0)
        }
        onPositionChanged: (mouse) => root.flow.recorder.setCancelCandidate(mouse.y - root.pressY)
        onReleased: { root.pressing = false; root.flow.endPress() }
        onCanceled: { root.pressing = false; root.flow.endPress() }
    }
}
