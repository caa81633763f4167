import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// One tab of the hub's switcher: a lime capsule with gloss while selected.
NRPressableButton {
    id: root
    property string title
    property string iconName
    property bool selected: false
    Accessible.name: title
    Accessible.selected: selected
    implicitHeight: row.implicitHeight + 20
    implicitWidth: row.implicitWidth + 16
    containmentMask: NRCapsuleMask { width: root.width; height: root.height }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            antialiasing: true
            color: root.selected ? Brand.lime : "transparent"
            Behavior on color { ColorAnimation { duration: 200 } }
        }
        NRAcidGloss { anchors.fill: parent; visible: root.selected }
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            NRIcon {
                name: root.iconName
                size: NRType.iconSize
                color: root.selected ? Brand.acidInk : Brand.primary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: root.title
                font: NRType.withWeight(NRType.callout, Font.DemiBold)
                color: root.selected ? Brand.acidInk : Brand.primary
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(NRType.callout.pixelSize * 0.8)
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
