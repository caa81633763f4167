import QtQuick
import Sorvex

// The pulsing dot of waiting and running captions: it swells and brightens
// for 1.6 s, then shrinks and dims for 1.6 s, for as long as it is shown and
// the window is in use (AmbientMotion); a window left alone lets it finish
// its breath and rest, small and dim.
// Lays out as size × size; the glow spills over unclipped.
Item {
    id: root
    property real size: 6
    property bool onDarkSurface: false
    readonly property color tint: onDarkSurface ? Brand.neon : Brand.lime
    property real breathe: 0
    implicitWidth: size
    implicitHeight: size
    enabled: false

    // The shadow: two wider, fainter discs of the same colour, so it fades
    // out instead of ending in a hard ring over a neighbouring caption.
    Rectangle {
        anchors.centerIn: parent
        width: root.size * 2.6; height: width; radius: width / 2
        color: Brand.withOpacity(root.tint, 0.8 * 0.12)
        scale: 0.8 + 0.9 * root.breathe
        opacity: 0.3 + 0.7 * root.breathe
    }
    Rectangle {
        anchors.centerIn: parent
        width: root.size * 1.8; height: width; radius: width / 2
        color: Brand.withOpacity(root.tint, 0.8 * 0.25)
        scale: 0.8 + 0.9 * root.breathe
        opacity: 0.3 + 0.7 * root.breathe
    }
    Rectangle {
        anchors.centerIn: parent
        width: root.size; height: width; radius: width / 2
        color: root.tint
        scale: 0.8 + 0.9 * root.breathe
        opacity: 0.3 + 0.7 * root.breathe
        antialiasing: true
    }
    readonly property bool shown: visible && Window.window !== null
    SequentialAnimation on breathe {
        id: cycle
        running: root.shown && AmbientMotion.running
        // Coming to rest ends the breath under way; leaving the screen ends it at once.
        alwaysRunToEnd: root.shown
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1600; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1; to: 0; duration: 1600; easing.type: Easing.InOutQuad }
        onRunningChanged: if (!running && !root.shown) root.breathe = 0
    }
}
