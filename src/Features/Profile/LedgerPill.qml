import QtQuick
import Sorvex

// "上一页" / "下一页" of the ledger's page bar: lime while it can be used.
NRPressableButton {
    id: root
    property string title
    property string symbol
    property bool iconAfter: false

    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 18
    Accessible.role: Accessible.Button
    Accessible.name: title
    background: Rectangle {
        radius: height / 2
        color: root.enabled ? Brand.lime : Brand.withOpacity(Brand.primary, 0.08)
    }
    contentItem: Item {
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 4
            layoutDirection: root.iconAfter ? Qt.RightToLeft : Qt.LeftToRight
            NRIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.symbol
                size: 10
                color: pillText.color
            }
            Text {
                id: pillText
                text: root.title
                font.pixelSize: NRType.captionSize
                font.weight: Font.Bold
                color: root.enabled ? Brand.acidInk : Brand.withOpacity(Brand.primary, 0.35)
            }
        }
    }
}
