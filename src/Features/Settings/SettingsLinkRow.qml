import QtQuick
import Sorvex

// A settings row that opens a page of the web site in the browser; dimmed
// and inert when the address cannot be formed.
SettingsRow {
    id: root
    property bool available: true
    signal activated()

    opacity: available ? 1 : 0.4
    Accessible.role: Accessible.Link
    Accessible.name: title
    NRIcon { name: "safari"; size: 12; color: Brand.withOpacity(Brand.secondary, 0.7) }
    TapHandler { enabled: root.available; onTapped: root.activated() }
}
