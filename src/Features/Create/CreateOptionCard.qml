import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// A selectable card of a panel: symbol tile, title, subtitle, an optional
// ratio badge and a trailing column (a price tag, or texts).
NRPressableButton {
    id: root
    property string iconName
    property string title
    property string subtitle
    property string badge
    property string price
    property string trailingTop
    property string trailingBottom
    property bool selected: false
    property bool neutralIcon: false
    Accessible.name: title
    Accessible.selected: selected
    implicitHeight: row.implicitHeight + 32

    background: Item {
        NRGlassCard { anchors.fill: parent; radius: 20 }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: "transparent"
            border.width: root.selected ? 1.5 : 0
            border.color: root.selected ? Brand.lime : "transparent"
            antialiasing: true
        }
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 12
                color: root.neutralIcon ? Brand.withOpacity(Brand.primary, 0.08)
                                        : root.selected ? Brand.lime : Brand.withOpacity(Brand.lime, 0.12)
                NRIcon {
                    anchors.centerIn: parent
                    name: root.iconName
                    size: 17
                    color: root.neutralIcon ? Brand.secondary : root.selected ? Brand.acidInk : Brand.lime
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text { Layout.fillWidth: true; text: root.title; textFormat: Text.PlainText; font: NRType.headline; color: Brand.primary; elide: Text.ElideRight }
                Text {
                    Layout.fillWidth: true
                    text: root.subtitle
                    textFormat: Text.PlainText
                    font: NRType.footnote
                    color: Brand.secondary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Rectangle {
                    visible: root.badge !== ""
                    implicitWidth: badgeRow.implicitWidth + 16
                    implicitHeight: badgeRow.implicitHeight + 4
                    radius: height / 2
                    color: Brand.withOpacity(Brand.lime, 0.08)
                    Row {
                        id: badgeRow
                        anchors.centerIn: parent
                        spacing: 4
                        NRIcon { name: "aspectratio"; size: 9; color: Brand.withOpacity(Brand.lime, 0.9); anchors.verticalCenter: parent.verticalCenter }
                        Text { text: root.badge; font.pixelSize: NRType.caption2Size; font.weight: Font.Medium; color: Brand.withOpacity(Brand.lime, 0.9) }
                    }
                }
            }
            NRPriceTag { visible: root.price !== ""; text: root.price; selected: root.selected }
            ColumnLayout {
                visible: root.trailingTop !== "" || root.trailingBottom !== ""
                spacing: 4
                Text {
                    Layout.alignment: Qt.AlignRight
                    visible: root.trailingTop !== ""
                    text: root.trailingTop
                    font.family: NRType.monoLabel.family
                    font.pixelSize: NRType.monoLabel.pixelSize
                    font.weight: NRType.monoLabel.weight
                    font.letterSpacing: NRType.monoTracking
                    font.capitalization: Font.AllUppercase
                    color: Brand.lime
                    maximumLineCount: 1
                }
                Text {
                    Layout.alignment: Qt.AlignRight
                    text: root.trailingBottom
                    font.pixelSize: NRType.caption2Size
                    color: Brand.secondary
                }
            }
        }
    }
}
