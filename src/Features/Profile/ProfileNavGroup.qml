import QtQuick
import QtQuick.Layouts
import Sorvex

// One titled group of the hub's rows in a glass card; the row whose title is
// the chosen route is lit, and a tap chooses a row's route.
ColumnLayout {
    id: root
    property string title
    property var rows: []
    property string selection
    signal chosen(string route)

    spacing: 8

    Text {
        Layout.leftMargin: 4
        text: root.title
        textFormat: Text.PlainText
        font.family: NRType.monoLabel.family
        font.pixelSize: NRType.monoLabel.pixelSize
        font.weight: NRType.monoLabel.weight
        font.letterSpacing: NRType.monoTracking
        font.capitalization: Font.AllUppercase
        color: Brand.secondary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Item {
        Layout.fillWidth: true
        implicitHeight: rowColumn.implicitHeight
        NRGlassCard { anchors.fill: parent; radius: 20 }
        Column {
            id: rowColumn
            width: parent.width
            Repeater {
                model: root.rows
                delegate: Item {
                    id: rowItem
                    required property var modelData
                    required property int index
                    readonly property bool lit: modelData.title === root.selection
                    width: rowColumn.width
                    height: button.height + (divider.visible ? divider.height : 0)

                    NRHoverLift {
                        width: parent.width
                        height: button.height
                        // Only the chosen row has a surface, its tint.
                        bare: !rowItem.lit
                        NRPressableButton {
                            id: button
                            width: parent.width
                            height: 50
                            Accessible.role: Accessible.Button
                            Accessible.name: rowItem.modelData.title
                            Accessible.selected: rowItem.lit
                            onClicked: root.chosen(rowItem.modelData.title)
                            background: Rectangle {
                                radius: 12
                                color: rowItem.lit ? Brand.withOpacity(Brand.lime, 0.12) : "transparent"
                            }
                            contentItem: RowLayout {
                                spacing: 12
                                Item {
                                    Layout.leftMargin: 16
                                    implicitWidth: 26
                                    implicitHeight: 20
                                    NRIcon { anchors.centerIn: parent; name: rowItem.modelData.icon; size: 16; color: Brand.lime }
                                }
                                Text {
                                    text: rowItem.modelData.title
                                    textFormat: Text.PlainText
                                    font: NRType.callout
                                    color: Brand.primary
                                }
                                Item { Layout.fillWidth: true }
                                Text {
                                    visible: text !== ""
                                    text: rowItem.modelData.subtitle
                                    textFormat: Text.PlainText
                                    font: NRType.footnote
                                    color: Brand.secondary
                                    elide: Text.ElideRight
                                    Layout.maximumWidth: 150
                                }
                                NRIcon {
                                    Layout.rightMargin: 16
                                    name: "chevron.right"
                                    size: 11
                                    color: Brand.withOpacity(Brand.primary, 0.35)
                                }
                            }
                        }
                    }
                    Rectangle {
                        id: divider
                        visible: rowItem.index < root.rows.length - 1
                        anchors.bottom: parent.bottom
                        x: 54
                        width: parent.width - 54
                        height: 0.5
                        color: Brand.withOpacity(Brand.hairline, 0.4)
                    }
                }
            }
        }
    }
}
