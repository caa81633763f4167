import QtQuick
import Sorvex

// Glass in a capsule with a top-to-bottom hairline; a control that uses it
// takes `hitShape` as its containmentMask so the capsule is its hit area.
Item {
    id: root
    property real radius: height / 2
    readonly property alias hitShape: mask
    NRGlass { anchors.fill: parent; radius: root.radius; edgeWidth: 0.5 }
    NRCapsuleMask { id: mask; anchors.fill: parent; radius: root.radius }
}
