import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The credits ledger pushed over the hub by its credits pill (20 entries a page).
Item {
    id: root
    property url page
    signal back()

    Loader {
        id: ledger
        anchors.fill: parent
        active: root.visible
        onActiveChanged: if (active) setSource(root.page, { pageSize: 20, backShown: true })
    }
    Connections {
        target: ledger.item
        function onBackClicked() { root.back() }
    }
}
