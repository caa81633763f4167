import QtQuick
import Sorvex

// A blurred, downsampled copy of `sourceItem` for the glass surfaces over it.
// Glass finds the backdrop through the nearest ancestor (or window) with an
// `nrBackdrop` property. The copy is drawn only while some surface uses it
// (`retain`/`release`), and only where the renderer can draw shaders.
Item {
    id: root
    property Item sourceItem: null
    // A texture provider that already holds `sourceItem` at the copy's size
    // (a layered item inside it, such as the aurora's): the blur then reads
    // it directly instead of drawing the source into a copy of its own.
    property Item sourceLayer: null
    // Whether the copy is blurred. A source that holds nothing finer than
    // the blur spreads (the aurora, itself blurred by 80 points and more)
    // looks the same blurred; with `blurs` false and a `sourceLayer`, the
    // copy is that layer itself, and no pass draws anything.
    property bool blurs: true
    // The copy is 1/downscale of the source's size; the blur spreads over
    // `spread` texels of it per tap.
    property int downscale: 4
    property real spread: 1.6

    property int users: 0
    function retain() { users += 1 }
    function release() { users = Math.max(0, users - 1) }

    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown
    readonly property bool active: users > 0 && effectsAvailable && sourceItem !== null
                                   && sourceItem.width > 0 && sourceItem.height > 0
    readonly property bool passes: active && (blurs || sourceLayer === null)
    readonly property Item texture: passes ? output : sourceLayer
    // The source's rectangle in window coordinates (x, y, width, height).
    property vector4d windowRect: Qt.vector4d(0, 0, 1, 1)

    readonly property size lowSize: sourceItem
        ? Qt.size(Math.max(1, Math.ceil(sourceItem.width / downscale)), Math.max(1, Math.ceil(sourceItem.height / downscale)))
        : Qt.size(1, 1)

    function measure() {
        if (!sourceItem)
            return
        const p = sourceItem.mapToItem(null, 0, 0)
        const r = Qt.vector4d(p.x, p.y, Math.max(1, sourceItem.width), Math.max(1, sourceItem.height))
        if (!r.fuzzyEquals(windowRect, 0.01))
            windowRect = r
    }
    onActiveChanged: if (active) measure()

    // Re-measured before every frame while in use: ancestors can move without
    // telling the source.
    Connections {
        target: root.Window.window
        enabled: root.active
        function onAfterAnimating() { root.measure() }
    }

    // The pipeline: capture at low resolution (unless the source brings its
    // own layer), blur across, blur down. Each stage is a zero-sized texture
    // provider, so nothing of it shows.
    ShaderEffectSource {
        id: capture
        width: 0; height: 0
        sourceItem: root.passes && root.sourceLayer === null ? root.sourceItem : null
        textureSize: root.lowSize
        live: true
        smooth: true
        hideSource: false
    }
    ShaderEffect {
        id: across
        width: root.lowSize.width; height: root.lowSize.height
        visible: false
        property var source: root.sourceLayer !== null ? root.sourceLayer : capture
        property vector2d delta: Qt.vector2d(root.spread / width, 0)
        fragmentShader: "qrc:/Sorvex/Core/Design/shaders/blur.frag.qsb"
    }
    ShaderEffectSource {
        id: acrossPass
        width: 0; height: 0
        sourceItem: root.passes ? across : null
        textureSize: root.lowSize
        smooth: true
    }
    ShaderEffect {
        id: down
        width: root.lowSize.width; height: root.lowSize.height
        visible: false
        property var source: acrossPass
        property vector2d delta: Qt.vector2d(0, root.spread / height)
        fragmentShader: "qrc:/Sorvex/Core/Design/shaders/blur.frag.qsb"
    }
    ShaderEffectSource {
        id: output
        width: 0; height: 0
        sourceItem: root.passes ? down : null
        textureSize: root.lowSize
        smooth: true
    }
}
