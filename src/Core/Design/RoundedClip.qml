import QtQuick
import Qt5Compat.GraphicalEffects as GE
import Sorvex

// Clips its content to a rounded rectangle where the renderer can draw the
// mask, and to its plain rectangle otherwise.
Item {
    id: root
    property real radius: 16
    default property alias content: holder.data
    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown
    Item {
        id: holder
        anchors.fill: parent
        clip: !root.effectsAvailable
        layer.enabled: root.effectsAvailable
        layer.effect: GE.OpacityMask {
            maskSource: Rectangle {
                width: holder.width
                height: holder.height
                radius: root.radius
                antialiasing: true
            }
        }
    }
}
