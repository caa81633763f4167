import QtQuick
import Sorvex

// The wide "按住 说话" bar of the composer in voice mode. The press drives
// the flow in scene coordinates, the space of the overlay's drop zones; the
// bar keeps its grab while the overlay (which takes no input) lies above it.
Rectangle {
    id: root
    required property NRVoiceFlow flow
    property bool available: true
    readonly property bool recording: flow.step === NRVoiceFlow.Recording
    property bool pressing: false
    property point pressPoint

    objectName: "nrVoiceHoldBar"
    implicitHeight: 40
    implicitWidth: 200
    radius: 20
    color: Qt.rgba(Brand.primary.r, Brand.primary.g, Brand.primary.b, recording ? 0.16 : 0.06)
    border.color: Brand.hairline
    border.width: 1
    opacity: available ? 1 : 0.6
    Behavior on color { ColorAnimation { duration: NRDesign.reduceMotion ? 0 : 150; easing.type: Easing.InOutQuad } }

    Accessible.role: Accessible.Button
    Accessible.name: available ? "按住 说话" : "语音功能不可用，请在设置中开启权限"
    Accessible.description: "按住开始录音，原地松手发送，滑到左下圆弧取消，滑到右下圆弧转文字"

    Text {
        anchors.centerIn: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        text: root.recording ? "松开 发送" : "按住 说话"
        textFormat: Text.PlainText
        font.pixelSize: NRType.callout.pixelSize
        font.weight: Font.Medium
        color: root.available ? Brand.primary : Brand.disabledInk
        Accessible.ignored: true
    }

    MouseArea {
        anchors.fill: parent
        preventStealing: true
        function scenePoint(mouse) { return root.mapToItem(null, mouse.x, mouse.y) }
        onPressed: (mouse) => {
            const p = scenePoint(mouse)
            if (!root.pressing) {
                root.pressing = true
                root.pressPoint = p
                root.flow.beginPress()
            }
            root.flow.updateDrag(p, Qt.point(0, 0))
        }
        onPositionChanged: (mouse) => {
            const p = scenePoint(mouse)
            root.flow.updateDrag(p, Qt.point(p.x - root.pressPoint.x, p.y - root.pressPoint.y))
        }
        onReleased: { root.pressing = false; root.flow.endPress() }
        onCanceled: { root.pressing = false; root.flow.endPress() }
    }
}
