import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The generate button with the draft's credit estimate; busy while a submit runs.
NRPressableButton {
    id: root
    required property CreatePageController page
    readonly property bool active: page.submitFlow.canGenerate
    enabled: active
    Accessible.name: page.submitFlow.generateTitle
    implicitWidth: row.implicitWidth + 40
    implicitHeight: row.implicitHeight + 24
    containmentMask: NRCapsuleMask { width: root.width; height: root.height }
    onClicked: page.submitFlow.startSubmit()

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            antialiasing: true
            color: root.active ? Brand.lime : Brand.withOpacity(Brand.primary, 0.15)
        }
        NRAcidGloss { anchors.fill: parent; visible: root.active }
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Item {
                width: 16; height: 16
                anchors.verticalCenter: parent.verticalCenter
                BusyIndicator {
                    anchors.fill: parent
                    visible: root.page.submitFlow.submitting
                    running: visible
                    palette.dark: Brand.acidInk
                }
                NRIcon {
                    anchors.centerIn: parent
                    visible: !root.page.submitFlow.submitting
                    name: "sparkles"
                    size: 15
                    color: root.active ? Brand.acidInk : Brand.disabledInk
                }
            }
            Text {
                text: root.page.submitFlow.generateTitle
                font: NRType.headline
                color: root.active ? Brand.acidInk : Brand.disabledInk
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
