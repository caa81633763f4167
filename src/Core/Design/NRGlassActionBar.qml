import QtQuick
import QtQuick.Layouts
import Sorvex

// A floating glass capsule of actions at the foot of a detail view; actions
// (NRGlassActionButton) share its width. Place it with its own 12/4 margins.
Item {
    id: root
    default property alias actions: row.data
    implicitHeight: row.implicitHeight + 8 + 4
    implicitWidth: row.implicitWidth + 24 + 24

    Item {
        id: capsule
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 4
        NRGlassCapsule { anchors.fill: parent }
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 4
            anchors.bottomMargin: 4
            spacing: 4
        }
    }
}
