import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The credits ledger pushed over the hub by its credits pill (20 entries a page).
Item {
    id: root
    property url page
    signal back()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        NRPressableButton {
            Layout.leftMargin: 16
            Layout.topMargin: 10
            implicitWidth: backRow.implicitWidth + 20
            implicitHeight: 32
            Accessible.name: "返回"
            onClicked: root.back()
            contentItem: Item {
                Row {
                    id: backRow
                    anchors.centerIn: parent
                    spacing: 6
                    NRIcon { name: "chevron.left"; size: 12; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "返回"; font: NRType.callout; color: Brand.primary; anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: root.visible
            onActiveChanged: if (active) setSource(root.page, { pageSize: 20 })
        }
    }
}
