import QtQuick
import Qt5Compat.GraphicalEffects
import Sorvex

// A freshly generated picture develops out of a blur: radius 40 → 0 over
// 1.2 s ease-out, once per instance, when it comes on screen. Where the
// renderer draws no blur, the picture fades in from faint instead.
Item {
    id: root
    default property alias content: holder.data
    property bool developed: false
    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown
    property real blurRadius: developed ? 0 : 40
    Behavior on blurRadius { NumberAnimation { duration: 1200; easing.type: Easing.OutQuad } }

    Item {
        id: holder
        anchors.fill: parent
        opacity: root.effectsAvailable ? 1 : 0.25 + 0.75 * (1 - root.blurRadius / 40)
        layer.enabled: root.effectsAvailable && root.blurRadius > 0
        layer.effect: FastBlur { radius: root.blurRadius; transparentBorder: true }
    }
    Component.onCompleted: if (Window.window) developed = true
    Window.onWindowChanged: if (Window.window) developed = true
}
