import QtQuick
import Sorvex

// The card surface: glass in a rounded rectangle with a diagonal hairline
// (top-leading bright, bottom-trailing faint). Fills its parent or is used as
// a control's background.
Item {
    id: root
    property real radius: 20
    NRGlass {
        anchors.fill: parent
        radius: root.radius
        edgeWidth: 0.5
        edgeDiagonal: true
        edgeStart: Brand.glassEdgeTop
        edgeEnd: Brand.glassEdgeBottom
    }
}
