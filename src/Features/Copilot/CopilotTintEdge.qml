import QtQuick
import Sorvex

// The lime strip on the leading edge of a result card: 3 points wide, as tall
// as the card, rounded like the card on its left corners and square on the
// right. Put it inside the card with `anchors.fill: parent`.
Item {
    id: root
    property real cornerRadius: 16
    objectName: "nrCopilotTintEdge"
    width: 3
    clip: true
    Rectangle {
        width: root.cornerRadius * 2 + 3
        height: parent.height
        radius: root.cornerRadius
        color: Brand.lime
    }
}
