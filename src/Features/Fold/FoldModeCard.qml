import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// One design mode of the new fold sheet: emblem, title (with the
// recommendation badge), description and the selection mark.
NRPressableButton {
    id: root
    /// {mode, title, description, icon, recommended}, as the form lists them.
    required property var card
    property bool selected: false

    objectName: "foldModeCard-" + card.mode
    Accessible.name: card.title
    Accessible.description: card.description
    Accessible.checkable: true
    Accessible.checked: selected
    padding: 12
    implicitHeight: row.implicitHeight + 24

    background: Rectangle {
        radius: 20
        antialiasing: true
        color: Brand.withOpacity(Brand.primary, root.selected ? 0.07 : 0.04)
        border.width: root.selected ? 1.5 : 0.5
        border.color: root.selected ? Brand.lime : Brand.withOpacity(Brand.primary, 0.12)
        Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }

    contentItem: Item {
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 20
                color: root.selected ? Brand.lime : Brand.withOpacity(Brand.primary, 0.08)
                NRIcon {
                    anchors.centerIn: parent
                    name: root.card.icon
                    size: 20
                    color: root.selected ? Brand.acidInk : Brand.secondary
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Row {
                    spacing: 8
                    Text {
                        text: root.card.title
                        font: NRType.withWeight(NRType.callout, Font.DemiBold)
                        color: Brand.primary
                    }
                    Rectangle {
                        visible: root.card.recommended
                        anchors.verticalCenter: parent.verticalCenter
                        width: badge.implicitWidth + 12
                        height: badge.implicitHeight + 4
                        radius: height / 2
                        color: Brand.lime
                        Text {
                            id: badge
                            anchors.centerIn: parent
                            text: "推荐"
                            font.pixelSize: NRType.caption2Size
                            font.weight: Font.Bold
                            color: Brand.acidInk
                        }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: root.card.description
                    font: NRType.footnote
                    color: Brand.secondary
                }
            }
            NRIcon {
                name: root.selected ? "checkmark.circle.fill" : "circle"
                size: 20
                color: root.selected ? Brand.lime : Brand.withOpacity(Brand.secondary, 0.5)
            }
        }
    }
}
