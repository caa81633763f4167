import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The credit balance of the create hub: a lime dot and the plain number.
NRPressableButton {
    id: root
    property var balance: 0
    Accessible.name: "积分余额 " + NRDesign.plainInteger(balance) + "，点按查看积分流水"
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 12
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Rectangle {
                width: 7; height: 7; radius: 3.5
                color: Brand.lime
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: NRDesign.plainInteger(root.balance)
                textFormat: Text.PlainText
                font.pixelSize: NRType.footnote.pixelSize
                font.weight: Font.DemiBold
                color: Brand.primary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
