import QtQuick
import Sorvex

// A rounded rectangle whose four corners may differ (the chat bubbles' 6/18
// corners). Each quarter shows the matching corner of a full-size rounded
// rectangle, clipped, so translucent fills never overlap; no Shape is used,
// so it draws alike everywhere.
Item {
    id: root
    property color color
    property real radius: 18
    property real topLeft: radius
    property real topRight: radius
    property real bottomRight: radius
    property real bottomLeft: radius
    readonly property real halfW: Math.floor(width / 2)
    readonly property real halfH: Math.floor(height / 2)

    component Quarter: Item {
        property real corner
        property real shiftX
        property real shiftY
        clip: true
        Rectangle {
            x: parent.shiftX
            y: parent.shiftY
            width: root.width
            height: root.height
            radius: Math.min(parent.corner, root.width / 2, root.height / 2)
            color: root.color
        }
    }
    Quarter { width: root.halfW; height: root.halfH; corner: root.topLeft }
    Quarter { x: root.halfW; width: root.width - root.halfW; height: root.halfH; shiftX: -root.halfW; corner: root.topRight }
    Quarter { y: root.halfH; width: root.halfW; height: root.height - root.halfH; shiftY: -root.halfH; corner: root.bottomLeft }
    Quarter {
        x: root.halfW
        y: root.halfH
        width: root.width - root.halfW
        height: root.height - root.halfH
        shiftX: -root.halfW
        shiftY: -root.halfH
        corner: root.bottomRight
    }
}
