import QtQuick
import QtQuick.Layouts
import Sorvex

// A form row of the own-model card: a lime icon, then the label over the
// field (the default property).
RowLayout {
    id: root
    property string icon
    property string label
    default property alias content: column.data

    Layout.fillWidth: true
    Layout.leftMargin: 16
    Layout.rightMargin: 16
    Layout.topMargin: 12
    Layout.bottomMargin: 12
    spacing: 12

    NRIcon { Layout.preferredWidth: 26; Layout.alignment: Qt.AlignVCenter; name: root.icon; size: 17; color: Brand.lime }
    ColumnLayout {
        id: column
        Layout.fillWidth: true
        spacing: 6
        Text { text: root.label; textFormat: Text.PlainText; font: NRType.footnote; color: Brand.secondary }
    }
}
