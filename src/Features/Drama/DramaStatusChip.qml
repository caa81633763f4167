import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A step and its state as a small tinted capsule ("静帧·渲染中"), with a
// spinner while the step renders.
Item {
    id: root
    property string label
    property string status
    readonly property string tone: DramaPageKit.statusTone(status)
    readonly property color tint: tone === "done" ? Brand.lime
                                : tone === "rendering" ? "orange"
                                : tone === "failed" ? Brand.danger : Brand.secondary
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    Accessible.role: Accessible.StaticText
    Accessible.name: chipText.text

    Rectangle { anchors.fill: parent; radius: height / 2; color: Brand.withOpacity(root.tint, 0.12) }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        BusyIndicator {
            visible: root.tone === "rendering"
            running: visible
            width: 12
            height: 12
            anchors.verticalCenter: parent.verticalCenter
            palette.dark: "orange"
        }
        Text {
            id: chipText
            text: root.label + "·" + DramaPageKit.statusWord(root.status)
            font.pixelSize: NRType.caption2Size
            font.weight: Font.Medium
            color: root.tint
        }
    }
}
