import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A selectable option chip: lime capsule when selected, a faint one otherwise.
NRPressableButton {
    id: root
    property string title
    property bool selected: false
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: selected
    implicitWidth: label.implicitWidth + 28
    implicitHeight: label.implicitHeight + 24
    containmentMask: NRCapsuleMask { width: root.width; height: root.height }
    background: Rectangle {
        radius: height / 2
        antialiasing: true
        color: root.selected ? Brand.lime : Brand.withOpacity(Brand.primary, 0.08)
    }
    contentItem: Item {
        Text {
            id: label
            anchors.centerIn: parent
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: NRType.subheadlineSize
            font.weight: Font.DemiBold
            color: root.selected ? Brand.acidInk : Brand.primary
        }
    }
}
