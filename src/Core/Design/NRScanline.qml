import QtQuick
import Sorvex

// A soft band of light sweeping left to right every 2.2 s while on screen;
// still, centred and at half opacity under reduce motion. Does not clip.
Item {
    id: root
    property bool onDarkSurface: false
    readonly property color tint: onDarkSurface ? Brand.neon : Brand.lime
    readonly property real bandWidth: Math.max(0.42 * width, 56)
    readonly property bool sweeping: !NRDesign.reduceMotion && visible && Window.window !== null

    Rectangle {
        id: band
        width: root.bandWidth
        height: root.height
        x: NRDesign.reduceMotion ? (root.width - width) / 2 : -1.5 * width
        opacity: NRDesign.reduceMotion ? 0.5 : 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Brand.withOpacity(root.tint, 0) }
            GradientStop { position: 0.25; color: Brand.withOpacity(root.tint, 0.04) }
            GradientStop { position: 0.5; color: Brand.withOpacity(root.tint, 0.08) }
            GradientStop { position: 0.75; color: Brand.withOpacity(root.tint, 0.04) }
            GradientStop { position: 1.0; color: Brand.withOpacity(root.tint, 0) }
        }
    }
    NumberAnimation {
        target: band
        property: "x"
        from: -1.5 * root.bandWidth
        to: root.width + 0.5 * root.bandWidth
        duration: 2200
        loops: Animation.Infinite
        running: root.sweeping
        onRunningChanged: if (!running) band.x = Qt.binding(() => NRDesign.reduceMotion ? (root.width - band.width) / 2 : -1.5 * band.width)
    }
}
