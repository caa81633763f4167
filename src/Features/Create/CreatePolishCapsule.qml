import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// "咒语优化": dimmed while the prompt is blank or a polish runs.
NRPressableButton {
    id: root
    required property CreatePageController page
    property bool loading: false
    readonly property bool dim: page.submitFlow.promptEmpty || loading
    enabled: !dim
    opacity: dim ? 0.6 : 1
    Accessible.name: "咒语优化"
    implicitWidth: row.implicitWidth + 24
    // As tall as the parameter capsules beside it.
    implicitHeight: Math.max(32, Math.max(row.implicitHeight, NRType.footnoteLineHeight) + 16)
    containmentMask: surface.hitShape

    background: Item {
        NRGlassCapsule { id: surface; anchors.fill: parent }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: "transparent"
            border.width: 1
            border.color: root.dim ? "transparent" : Brand.withOpacity(Brand.lime, 0.35)
            antialiasing: true
        }
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            BusyIndicator {
                visible: root.loading
                running: visible
                width: 12; height: 12
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: !root.loading
                text: "◈"
                font.pixelSize: NRType.captionSize
                font.weight: Font.DemiBold
                color: root.dim ? Brand.secondary : Brand.lime
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "咒语优化"
                font: NRType.withWeight(NRType.footnote, Font.Medium)
                color: root.dim ? Brand.secondary : Brand.lime
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
