import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A settings row with a switch; the row's title names the switch.
SettingsRow {
    id: root
    property bool checked
    signal toggled(bool value)

    NRSwitch {
        on: root.checked
        Accessible.name: root.title
        onSwitched: value => root.toggled(value)
    }
}
