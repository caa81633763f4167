import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The full-width lime capsule of a primary action, with `icon.name` before
// its title when set. `enabled` of the button decides the look; a disabled action greys out and ignores clicks.
NRPressableButton {
    id: root
    property bool busy: false
    property bool available: enabled
    Accessible.name: text
    implicitHeight: label.implicitHeight + 30
    implicitWidth: label.parent.implicitWidth + 32
    contentItem: Item {
      Row {
        spacing: 8
        anchors.centerIn: parent
        BusyIndicator {
            visible: root.busy
            running: root.busy
            width: 18; height: 18
            anchors.verticalCenter: parent.verticalCenter
        }
        NRIcon {
            visible: !root.busy && root.icon.name !== ""
            name: root.icon.name
            size: 16
            color: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: root.text
            font: NRType.headline
            color: root.available ? Brand.acidInk : Brand.disabledInk
            anchors.verticalCenter: parent.verticalCenter
        }
      }
    }
    background: Rectangle {
        radius: height / 2
        antialiasing: true
        color: root.available ? Brand.lime : Brand.withOpacity(Brand.primary, 0.15)
    }
    containmentMask: NRCapsuleMask { width: root.width; height: root.height }
}
