import QtQuick
import QtQuick.Layouts
import Sorvex

// A panel heading: lime icon, title, optional hint, left-aligned over the full width.
RowLayout {
    id: root
    property string title
    property string icon
    property string hint
    spacing: 6
    Accessible.role: Accessible.Heading
    Accessible.name: title

    NRIcon { name: root.icon; size: NRType.iconSize; color: Brand.lime; Layout.alignment: Qt.AlignVCenter }
    Text {
        text: root.title
        textFormat: Text.PlainText
        font: NRType.headline
        color: Brand.primary
    }
    Text {
        visible: root.hint.length > 0
        text: root.hint
        textFormat: Text.PlainText
        font: NRType.footnote
        color: Brand.secondary
    }
    Item { Layout.fillWidth: true }
}
