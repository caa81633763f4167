import QtQuick
import QtQuick.Layouts
import Sorvex

// One row of a settings card: a lime icon in a 26-point column, the title
// with an optional subtitle under it, a flexible gap and the trailing
// control (the default property).
Item {
    id: root
    property string icon
    property color iconColor: Brand.lime
    property string title
    property color titleColor: Brand.primary
    property string subtitle
    property real verticalPadding: 14
    default property alias trailing: trailingSlot.data

    Layout.fillWidth: true
    implicitHeight: Math.max(textColumn.implicitHeight, trailingSlot.childrenRect.height, 22) + 2 * verticalPadding

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12
        NRIcon {
            Layout.preferredWidth: 26
            Layout.alignment: Qt.AlignVCenter
            name: root.icon
            size: 17
            color: root.iconColor
        }
        ColumnLayout {
            id: textColumn
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                font: NRType.callout
                color: root.titleColor
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                visible: root.subtitle !== ""
                text: root.subtitle
                textFormat: Text.PlainText
                font: NRType.footnote
                color: Brand.secondary
                wrapMode: Text.Wrap
            }
        }
        Item {
            id: trailingSlot
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
