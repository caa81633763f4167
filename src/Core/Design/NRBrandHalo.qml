import QtQuick
import Qt5Compat.GraphicalEffects
import Sorvex

// A soft lime glow that breathes (3.2 s each way) behind the logo mark; still
// at scale 0.85 and opacity 0.4 under reduce motion.
Item {
    id: root
    implicitWidth: 54
    implicitHeight: 54
    property bool breathe: false
    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown
    readonly property bool shown: visible && Window.window !== null
    // It rests (finishing the breath under way) while the window is not in use.
    readonly property bool running: !NRDesign.reduceMotion && shown && AmbientMotion.running

    Item {
        id: glow
        anchors.centerIn: parent
        width: 54; height: 54
        scale: 0.85
        opacity: NRDesign.reduceMotion ? 0.4 : 0.35
        Rectangle {
            id: disc
            anchors.fill: parent
            radius: width / 2
            color: Brand.withOpacity(Brand.lime, 0.4)
            visible: !root.effectsAvailable
        }
        FastBlur {
            visible: root.effectsAvailable
            anchors.fill: parent
            anchors.margins: -20
            radius: 14
            transparentBorder: true
            source: ShaderEffectSource {
                sourceItem: Rectangle {
                    width: 94; height: 94; color: "transparent"
                    Rectangle {
                        anchors.centerIn: parent
                        width: 54; height: 54; radius: 27
                        color: Brand.withOpacity(Brand.lime, 0.4)
                    }
                }
                hideSource: true
            }
        }
        SequentialAnimation {
            running: root.running
            alwaysRunToEnd: root.shown && !NRDesign.reduceMotion
            loops: Animation.Infinite
            onRunningChanged: if (!running && !alwaysRunToEnd) { glow.scale = 0.85; glow.opacity = NRDesign.reduceMotion ? 0.4 : 0.35 }
            ParallelAnimation {
                NumberAnimation { target: glow; property: "scale"; to: 1.25; duration: 3200; easing.type: Easing.InOutQuad }
                NumberAnimation { target: glow; property: "opacity"; to: 0.9; duration: 3200; easing.type: Easing.InOutQuad }
            }
            ParallelAnimation {
                NumberAnimation { target: glow; property: "scale"; to: 0.85; duration: 3200; easing.type: Easing.InOutQuad }
                NumberAnimation { target: glow; property: "opacity"; to: 0.35; duration: 3200; easing.type: Easing.InOutQuad }
            }
        }
    }
}
