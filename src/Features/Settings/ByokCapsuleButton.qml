import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The lime outlined capsule of the own-model form ("测试连接", "获取模型列表").
NRPressableButton {
    id: root
    property string iconName
    property string label
    property bool busy: false
    property real minHeight: 36

    opacity: enabled ? 1 : 0.5
    implicitWidth: row.implicitWidth + 28
    implicitHeight: Math.max(minHeight, row.implicitHeight + 16)
    background: Rectangle {
        radius: height / 2
        color: Brand.withOpacity(Brand.lime, 0.12)
        border.width: 1
        border.color: Brand.withOpacity(Brand.lime, 0.45)
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            BusyIndicator { visible: root.busy; running: root.busy; implicitWidth: 14; implicitHeight: 14; anchors.verticalCenter: parent.verticalCenter }
            NRIcon { visible: !root.busy && root.iconName !== ""; name: root.iconName; size: NRType.smallIconSize; color: Brand.lime; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: root.label
                font.pixelSize: NRType.captionSize + 2
                font.bold: true
                color: Brand.lime
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
