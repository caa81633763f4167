import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The on/off switch, its track lime while on. It shows `on`, which its owner
// binds; a flip by the user is reported as `switched` and the switch keeps
// following `on` (the owner may refuse the change).
Switch {
    id: control
    property bool on
    signal switched(bool value)

    checked: on
    palette.dark: Brand.lime
    palette.midlight: Brand.withOpacity(Brand.secondary, 0.35)
    palette.window: "#FFFFFF"
    onToggled: {
        const value = checked
        checked = Qt.binding(() => control.on)
        control.switched(value)
    }
}
