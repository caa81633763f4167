import QtQuick
import Sorvex

// One of the program's own emoji (a mascot, a card's mark). Where no font of
// the machine draws it, its icon of our set stands in, so no box shows.
Item {
    id: root
    property string emoji
    /// Glyph height of the emoji; the icon stands in at the same size.
    property real size: 16
    /// The icon of our set that stands in, and its colour.
    property string icon: NRDesign.emojiIcon(emoji)
    property color color: Brand.primary
    readonly property bool drawn: NRDesign.glyphsDrawn(emoji)
    implicitWidth: drawn ? glyph.implicitWidth : size
    implicitHeight: drawn ? glyph.implicitHeight : size
    Accessible.ignored: true

    Text {
        id: glyph
        anchors.centerIn: parent
        visible: root.drawn
        text: root.emoji
        textFormat: Text.PlainText
        font.pixelSize: root.size
    }
    NRIcon {
        anchors.centerIn: parent
        objectName: "emojiStandIn"
        visible: !root.drawn && name !== ""
        name: root.icon
        size: root.size
        color: root.color
    }
}
