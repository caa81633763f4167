import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The one retry control: "重试" on a lime capsule. Place it under or beside
// the failure it answers and connect `clicked`.
NRPressableButton {
    id: root
    property string title: "重试"
    Accessible.name: title
    implicitWidth: label.implicitWidth + 32
    implicitHeight: Math.max(32, label.implicitHeight + 16)
    background: Rectangle { radius: height / 2; color: Brand.lime }
    contentItem: Item {
        Text {
            id: label
            anchors.centerIn: parent
            text: root.title
            textFormat: Text.PlainText
            font: NRType.withWeight(NRType.footnote, Font.DemiBold)
            color: Brand.acidInk
        }
    }
    containmentMask: NRCapsuleMask { width: root.width; height: root.height }
}
