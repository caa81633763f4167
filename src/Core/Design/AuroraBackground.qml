import QtQuick
import Sorvex

// The animated backdrop of the window and pages. Redrawn on a timer bound to
// the display (1/60 s at 100 Hz or more, else 1/30 s) only while visible, in a
// window, with motion allowed and the window in use (AmbientMotion: the
// application active and touched lately); otherwise it holds its last frame
// (the frame of t = 9.2 under reduce motion or staticFrame), and a window at
// rest draws nothing. Where the renderer cannot draw shaders it is a still
// gradient.
//
// Every layer is blurred by 80 points or more, so the picture holds nothing
// finer than a quarter of the item's size: it is computed at that size, once
// per change, and drawn scaled up (smoothly) from then on. Frames of the
// window in which the backdrop does not change redraw only that texture.
Item {
    id: root
    property bool spotlight: false
    // How much of the spotlight shows, 0 to 1 (all of it with `spotlight`):
    // set instead of `spotlight` to fade it.
    property real spotlightLevel: spotlight ? 1 : 0
    property bool staticFrame: false
    // A radial glow from the bottom-leading corner, from `glowColor` there to
    // clear at `glowRadius`; drawn in the same pass as the aurora.
    property color glowColor: "transparent"
    property real glowRadius: 520
    enabled: false // takes no pointer input

    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown
    // The picture at a quarter of the item's size, as a texture provider (for
    // a backdrop blur), where the shader draws it.
    readonly property Item quarterLayer: effectsAvailable ? shader : null
    readonly property bool frozen: staticFrame || NRDesign.reduceMotion
    readonly property bool running: !frozen && effectsAvailable && visible && Window.window !== null
                                    && Window.window.visible && AmbientMotion.running

    property real spinDeg: 0
    property real p1: 0
    property real p2: 0
    property real dA: 0
    property real dB: 0
    property real dC: 0

    function phase(t: real, div: real): real { return 0.5 - 0.5 * Math.cos(Math.PI * t / div) }
    function evaluate() {
        const t = frozen ? 9.2 : AmbientMotion.seconds()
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

    // The palette: colours of 0..255, and a colour at an opacity as the
    // shader takes it (premultiplied).
    readonly property var acid: [163, 230, 53]
    readonly property var cyan: [34, 211, 238]
    readonly property var blue: [59, 110, 255]
    readonly property var violet: [139, 92, 246]
    readonly property var magenta: [236, 72, 153]
    readonly property var gold: [245, 178, 60]
    readonly property var coral: [255, 130, 90]
    readonly property var rose: [244, 114, 182]
    readonly property var lime: [185, 245, 42]
    readonly property var mint: [45, 212, 191]
    readonly property var apricot: [255, 164, 110]
    function pm(c: var, a: real): vector4d { return Qt.vector4d(c[0] / 255 * a, c[1] / 255 * a, c[2] / 255 * a, a) }
    readonly property vector4d clear: Qt.vector4d(0, 0, 0, 0)

    ShaderEffect {
        id: shader
        anchors.fill: parent
        visible: root.effectsAvailable
        // Drawn into its own texture (below), where it covers everything.
        blending: false
        readonly property bool dark: Brand.dark
        property size size: Qt.size(width, height)
        property real spinDeg: root.spinDeg
        property real p1: root.p1
        property real p2: root.p2
        property real dA: root.dA
        property real dB: root.dB
        property real dC: root.dC
        property real spotlight: root.spotlightLevel
        property real screenBlend: dark ? 1 : 0
        property vector4d base: dark ? Qt.vector4d(10 / 255, 10 / 255, 11 / 255, 1) : Qt.vector4d(247 / 255, 244 / 255, 236 / 255, 1)

        property vector4d disc0: root.clear
        property vector4d disc1: dark ? root.pm(root.acid, 0.50) : root.pm(root.gold, 0.42)
        property vector4d disc2: root.clear
        property vector4d disc3: dark ? root.pm(root.cyan, 0.46) : root.pm(root.coral, 0.38)
        property vector4d disc4: root.clear
        property vector4d disc5: dark ? root.pm(root.blue, 0.44) : root.pm(root.rose, 0.30)
        property vector4d disc6: root.clear
        property vector4d disc7: dark ? root.pm(root.violet, 0.40) : root.pm(root.violet, 0.22)
        property vector4d disc8: dark ? root.pm(root.magenta, 0.36) : root.pm(root.lime, 0.26)
        property vector4d disc9: root.clear

        property vector4d bandOne0: root.clear
        property vector4d bandOne1: dark ? root.pm(root.acid, 0.30) : root.pm(root.gold, 0.36)
        property vector4d bandOne2: dark ? root.pm(root.cyan, 0.34) : root.pm(root.coral, 0.34)
        property vector4d bandOne3: dark ? root.pm(root.blue, 0.32) : root.pm(root.rose, 0.28)
        property vector4d bandOne4: dark ? root.pm(root.violet, 0.30) : root.pm(root.violet, 0.20)
        property vector4d bandOne5: dark ? root.pm(root.magenta, 0.26) : root.clear
        property vector4d bandOne6: root.clear
        property real bandOneCount: dark ? 7 : 6

        property vector4d bandTwo0: root.clear
        property vector4d bandTwo1: dark ? root.pm(root.magenta, 0.22) : root.pm(root.lime, 0.20)
        property vector4d bandTwo2: dark ? root.pm(root.violet, 0.27) : root.pm(root.mint, 0.20)
        property vector4d bandTwo3: dark ? root.pm(root.cyan, 0.28) : root.pm(root.apricot, 0.24)
        property vector4d bandTwo4: dark ? root.pm(root.acid, 0.20) : root.pm(root.gold, 0.18)
        property vector4d bandTwo5: root.clear

        // Diameter over vmax and translation over vmax, at the current phases.
        property vector4d blobOne: dark ? Qt.vector4d(0.84, -0.22 + 0.15 * dA, -0.40 + 0.08 * dA, 0)
                                        : Qt.vector4d(0.80, -0.20 + 0.15 * dA, -0.38 + 0.08 * dA, 0)
        property vector4d blobTwo: dark ? Qt.vector4d(0.72, 0.24 - 0.13 * dB, 0.36 - 0.11 * dB, 0)
                                        : Qt.vector4d(0.70, 0.24 - 0.13 * dB, 0.34 - 0.11 * dB, 0)
        property vector4d blobThree: Qt.vector4d(dark ? 0.56 : 0.54, -0.18 * dC, -0.10 * dC, 0)
        property vector4d blobOneA: dark ? root.pm(root.acid, 0.44) : root.pm(root.gold, 0.44)
        property vector4d blobOneB: dark ? root.pm(root.cyan, 0.18) : root.pm(root.coral, 0.18)
        property vector4d blobTwoA: dark ? root.pm(root.blue, 0.42) : root.pm(root.coral, 0.30)
        property vector4d blobTwoB: dark ? root.pm(root.violet, 0.18) : root.pm(root.rose, 0.12)
        property vector4d blobThreeA: dark ? root.pm(root.magenta, 0.36) : root.pm(root.lime, 0.26)
        property vector4d blobThreeB: dark ? root.pm(root.violet, 0.14) : root.pm(root.mint, 0.10)
        property vector4d spotColor: dark ? root.pm(root.acid, 0.16) : root.pm(root.gold, 0.22)
        property vector4d glowColor: Qt.vector4d(root.glowColor.r * root.glowColor.a, root.glowColor.g * root.glowColor.a,
                                                 root.glowColor.b * root.glowColor.a, root.glowColor.a)
        property real glowRadius: root.glowRadius

        fragmentShader: "qrc:/Sorvex/Core/Design/shaders/aurora.frag.qsb"
        layer.enabled: visible
        layer.textureSize: Qt.size(Math.max(1, Math.ceil(width / 4)), Math.max(1, Math.ceil(height / 4)))
        layer.smooth: true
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
                GradientStop { position: 0; color: Brand.dark ? Qt.rgba(163 / 255, 230 / 255, 53 / 255, 0.14 + 0.08 * root.spotlightLevel)
                                                             : Qt.rgba(245 / 255, 178 / 255, 60 / 255, 0.18 + 0.10 * root.spotlightLevel) }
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
        Loader {
            anchors.fill: parent
            active: !root.effectsAvailable && root.glowColor.a > 0
            source: active ? Qt.resolvedUrl("NRCornerGlow.qml") : ""
            onLoaded: {
                item.color = Qt.binding(() => root.glowColor)
                item.radius = Qt.binding(() => root.glowRadius)
            }
        }
    }
}
