import QtQuick
import Sorvex

// The animated backdrop of the window and pages. Redrawn on a timer bound to
// the display (1/60 s at 100 Hz or more, else 1/30 s) only while visible, in a
// window, with the application active and motion allowed; otherwise it holds
// its last frame (the frame of t = 9.2 under reduce motion or staticFrame).
// Where the renderer cannot draw shaders it is a still gradient.
Item {
    id: root
    property bool spotlight: false
    property bool staticFrame: false
    enabled: false // takes no pointer input

    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown
    readonly property bool frozen: staticFrame || NRDesign.reduceMotion
    readonly property bool running: !frozen && effectsAvailable && visible && Window.window !== null
                                    && Window.window.visible && Qt.application.state === Qt.ApplicationActive

    property real spinDeg: 0
    property real p1: 0
    property real p2: 0
    property real dA: 0
    property real dB: 0
    property real dC: 0

    function phase(t: real, div: real): real { return 0.5 - 0.5 * Math.cos(Math.PI * t / div) }
    function evaluate() {
        const t = frozen ? 9.2 : NRDesign.referenceSeconds()
        spinDeg = (10 * t) % 360
        p1 = phase(t, 16)
        p2 = phase(t, 22)
        dA = phase(t, 14)
        dB = phase(t, 18)
        dC = phase(t, 12)
    }
    Component.onCompleted: evaluate()
    onFrozenChanged: evaluate()
    onRunningChanged: if (running) evaluate()

    Timer {
        interval: NRDesign.frameIntervalMs
        repeat: true
        running: root.running
        onTriggered: root.evaluate()
    }

    ShaderEffect {
        anchors.fill: parent
        visible: root.effectsAvailable
        property size size: Qt.size(width, height)
        property real spinDeg: root.spinDeg
        property real p1: root.p1
        property real p2: root.p2
        property real dA: root.dA
        property real dB: root.dB
        property real dC: root.dC
        property real dark: Brand.dark ? 1 : 0
        property real spotlight: root.spotlight ? 1 : 0
        fragmentShader: "qrc:/Sorvex/Core/Design/shaders/aurora.frag.qsb"
    }

    // The still rendition for renderers without shaders.
    Rectangle {
        anchors.fill: parent
        visible: !root.effectsAvailable
        color: Brand.dark ? Brand.ink : "#F7F4EC"
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            height: parent.height * 0.72
            visible: true
            gradient: Gradient {
                GradientStop { position: 0; color: Brand.dark ? Qt.rgba(163 / 255, 230 / 255, 53 / 255, root.spotlight ? 0.22 : 0.14)
                                                             : Qt.rgba(245 / 255, 178 / 255, 60 / 255, root.spotlight ? 0.28 : 0.18) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height * 0.5
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Brand.dark ? Qt.rgba(59 / 255, 110 / 255, 1, 0.16) : Qt.rgba(1, 130 / 255, 90 / 255, 0.14) }
            }
        }
    }
}
