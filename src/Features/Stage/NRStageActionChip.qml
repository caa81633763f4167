import QtQuick
import Sorvex

// An icon over a title on a glass capsule, shown in a row under a stage.
NRPressableButton {
    id: root
    property string iconName
    property string title
    Accessible.name: title
    implicitHeight: column.implicitHeight + 20
    implicitWidth: column.implicitWidth + 24
    containmentMask: glass.hitShape
    background: NRGlassCapsule { id: glass }
    contentItem: Item {
        Column {
            id: column
            anchors.centerIn: parent
            spacing: 4
            NRIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: root.iconName
                size: 16
                color: Brand.primary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.title
                textFormat: Text.PlainText
                font: NRType.withWeight(NRType.footnote, Font.Medium)
                color: Brand.primary
            }
        }
    }
}
