import QtQuick
import Sorvex

// The one translucent surface under capsules, circles, bars and cards. Where
// the renderer can draw shaders and a backdrop is found (the nearest ancestor
// with an `nrBackdrop`, else the window's), the surface shows what lies
// behind it blurred, with the material's tint over it; otherwise it is a
// translucent fill of that tint. Sheets on an opaque ground register no
// backdrop: a blur of a flat ground is that ground, which the fill gives.
Item {
    id: root
    // Corner radius; half the height or more gives a capsule or circle.
    property real radius: height / 2
    // Set to use a particular backdrop instead of the one found.
    property Item backdrop: null
    // A hairline wholly inside the edge, coloured with a linear gradient top to
    // bottom or, with edgeDiagonal, top-leading to bottom-trailing; width 0
    // draws none. Over the blurred backdrop the glass's own pass draws it;
    // otherwise an NREdgeStroke does.
    property real edgeWidth: 0
    property color edgeStart: Brand.glassTopEdgeTop
    property color edgeEnd: Brand.glassTopEdgeBottom
    property bool edgeDiagonal: false

    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown
    readonly property real cornerRadius: Math.min(radius, Math.min(width, height) / 2)

    property Item found: null
    readonly property Item activeBackdrop: !effectsAvailable ? null : backdrop !== null ? backdrop : found

    function isAncestor(candidate: Item): bool {
        for (let p = root.parent; p; p = p.parent) {
            if (p === candidate)
                return true
        }
        return false
    }
    // A backdrop taken of one of the surface's own ancestors would contain
    // the surface.
    function usable(candidate: Item): bool {
        return candidate && candidate.sourceItem && !isAncestor(candidate.sourceItem)
    }
    // A surface inside a layer is drawn into that layer's texture, not the
    // window, so its window position is unknown to the shader: it finds none.
    function lookUp() {
        let result = null
        let layered = false
        for (let p = root.parent; p && !result; p = p.parent) {
            if (p.layer && p.layer.enabled)
                layered = true
            if (p.nrBackdrop !== undefined && usable(p.nrBackdrop))
                result = p.nrBackdrop
        }
        const w = root.Window.window
        if (!result && w && w.nrBackdrop !== undefined && usable(w.nrBackdrop))
            result = w.nrBackdrop
        found = layered ? null : result
    }
    // Set once the backdrop has first been looked up: until then the surface
    // would pass for one without a backdrop, and make the stand-in hairline
    // (and load the shapes module) for nothing.
    property bool lookedUp: false
    Component.onCompleted: {
        lookUp()
        lookedUp = true
    }
    onParentChanged: lookUp()
    readonly property var window: Window.window
    onWindowChanged: lookUp()

    property Item held: null
    onActiveBackdropChanged: {
        if (held)
            held.release()
        held = activeBackdrop
        if (held)
            held.retain()
    }
    Component.onDestruction: if (held) held.release()

    Rectangle {
        anchors.fill: parent
        visible: !glass.active
        radius: root.cornerRadius
        color: Brand.glassFill
        antialiasing: true
    }

    Loader {
        id: glass
        anchors.fill: parent
        active: root.activeBackdrop !== null && root.activeBackdrop.active
        sourceComponent: ShaderEffect {
            readonly property Item backdrop: root.activeBackdrop
            property var source: backdrop.texture
            property size size: Qt.size(width, height)
            property real radius: root.cornerRadius
            property real yUp: GraphicsInfo.api === GraphicsInfo.Vulkan ? 0 : 1
            property vector4d fill: Qt.vector4d(Brand.glassFill.r, Brand.glassFill.g, Brand.glassFill.b, Brand.glassFill.a)
            property vector4d backdropRect: backdrop.windowRect
            property size windowSize: Qt.size(root.Window.width, root.Window.height)
            property real edgeWidth: root.edgeWidth
            property real edgeDiagonal: root.edgeDiagonal ? 1 : 0
            property vector4d edgeStart: root.premultiplied(root.edgeStart)
            property vector4d edgeEnd: root.premultiplied(root.edgeEnd)
            vertexShader: "qrc:/Sorvex/Core/Design/shaders/glass.vert.qsb"
            fragmentShader: "qrc:/Sorvex/Core/Design/shaders/glass.frag.qsb"
        }
    }

    function premultiplied(c: color): vector4d { return Qt.vector4d(c.r * c.a, c.g * c.a, c.b * c.a, c.a) }

    // The hairline where there is no glass pass to draw it. Loaded by file
    // name, so the shapes module it draws with is loaded only when needed.
    // (Not while the pass merely waits for its backdrop: the backdrop stops
    // drawing while the screen is torn down, and a stand-in made then would
    // be made for nothing.)
    Loader {
        anchors.fill: parent
        active: root.lookedUp && root.edgeWidth > 0 && root.activeBackdrop === null
        source: active ? Qt.resolvedUrl("NREdgeStroke.qml") : ""
        onLoaded: {
            item.radius = Qt.binding(() => root.cornerRadius)
            item.lineWidth = Qt.binding(() => root.edgeWidth)
            item.startColor = Qt.binding(() => root.edgeStart)
            item.endColor = Qt.binding(() => root.edgeEnd)
            item.diagonal = Qt.binding(() => root.edgeDiagonal)
        }
    }
}
