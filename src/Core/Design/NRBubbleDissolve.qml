import QtQuick
import Sorvex

// The empty-state mark: a symbol with three dots that rise above it and
// dissolve, staggered 0.7 s; the symbol alone under reduce motion.
Item {
    id: root
    property string systemImage: "sparkles"
    property real size: 40
    readonly property bool rising: !NRDesign.reduceMotion && visible && Window.window !== null
    implicitWidth: Math.max(size, 60)
    implicitHeight: size + 20

    NRIcon {
        id: symbol
        name: root.systemImage
        size: root.size
        color: Brand.withOpacity(Brand.lime, 0.7)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 0
    }
    Repeater {
        model: NRDesign.reduceMotion ? 0 : 3
        Rectangle {
            id: dot
            required property int index
            width: 6; height: 6; radius: 3
            color: Brand.withOpacity(Brand.lime, 0.55)
            readonly property real cx: root.width / 2 + (index - 1) * 18
            readonly property real cy: root.size / 2
            property real offsetY: 8
            x: cx - 3
            y: cy + offsetY - 3
            scale: 0.6
            opacity: 0.9
            SequentialAnimation {
                running: root.rising
                onRunningChanged: if (!running) { dot.offsetY = 8; dot.scale = 0.6; dot.opacity = 0.9 }
                PauseAnimation { duration: dot.index * 700 }
                SequentialAnimation {
                    loops: Animation.Infinite
                    ParallelAnimation {
                        NumberAnimation { target: dot; property: "offsetY"; from: 8; to: -14 - root.size; duration: 2200; easing.type: Easing.OutQuad }
                        NumberAnimation { target: dot; property: "scale"; from: 0.6; to: 1.9; duration: 2200; easing.type: Easing.OutQuad }
                        NumberAnimation { target: dot; property: "opacity"; from: 0.9; to: 0; duration: 2200; easing.type: Easing.OutQuad }
                    }
                }
            }
        }
    }
}
