import QtQuick
import Sorvex

// The pointer-hover lift of cards and tiles: 1.5 % larger and a soft shadow
// while hovered, 0.15 s ease-out. Wrap the card in it.
//
// The shadow is cast by what the content draws: a card's rounded surface, a
// bare row's icon and text; never by the box the content lies in. It is made
// while it shows, and only where the renderer draws shaders.
Item {
    id: root
    default property alias content: holder.data
    // The content has no surface of its own (a row of icon and text): its
    // shadow lies whole under it. A surface's shadow is left out under the
    // surface, so that none shows through where it is translucent; under
    // text that cut would take the glyphs' soft edges out of the shadow
    // and leave a light halo around each.
    property bool bare: false
    readonly property bool hovering: hover.hovered
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown

    HoverHandler { id: hover }

    Item {
        id: lifted
        anchors.fill: parent
        scale: root.hovering ? 1.015 : 1.0
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

        // The shadow, 5 below, fading in with the hover.
        Item {
            id: shadowSlot
            objectName: "liftShadow"
            anchors.fill: parent
            opacity: root.hovering ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
            Loader {
                anchors.fill: parent
                active: root.effectsAvailable && shadowSlot.opacity > 0 && root.width > 0 && root.height > 0
                sourceComponent: shadowOfContent
            }
        }
        Item { id: holder; anchors.fill: parent }
    }

    // The content drawn with room around it, taken as a shape, blurred across
    // and down at half size (about 5 points of spread), then drawn in the
    // shadow's colour moved down, outside the shape only (all of it when
    // bare): the full-size copy keeps the edge of that cut exact, with no
    // seam of light around a corner.
    Component {
        id: shadowOfContent
        Item {
            id: cast
            readonly property real pad: 20
            readonly property real spread: 1.75
            readonly property size lowSize: Qt.size(Math.max(1, Math.ceil((width + 2 * pad) / 2)),
                                                    Math.max(1, Math.ceil((height + 2 * pad) / 2)))

            ShaderEffectSource {
                id: capture
                width: 0; height: 0
                sourceItem: holder
                sourceRect: Qt.rect(-cast.pad, -cast.pad, cast.width + 2 * cast.pad, cast.height + 2 * cast.pad)
                live: true
                smooth: true
                hideSource: false
            }
            ShaderEffect {
                id: across
                width: cast.lowSize.width; height: cast.lowSize.height
                visible: false
                property var source: capture
                property vector2d delta: Qt.vector2d(cast.spread / width, 0)
                fragmentShader: "qrc:/Sorvex/Core/Design/shaders/shapeblur.frag.qsb"
            }
            ShaderEffectSource {
                id: acrossPass
                width: 0; height: 0
                sourceItem: across
                textureSize: cast.lowSize
                smooth: true
            }
            ShaderEffect {
                id: down
                width: cast.lowSize.width; height: cast.lowSize.height
                visible: false
                property var source: acrossPass
                property vector2d delta: Qt.vector2d(0, cast.spread / height)
                fragmentShader: "qrc:/Sorvex/Core/Design/shaders/blur.frag.qsb"
            }
            ShaderEffectSource {
                id: blurPass
                width: 0; height: 0
                sourceItem: down
                textureSize: cast.lowSize
                smooth: true
            }
            ShaderEffect {
                x: -cast.pad
                y: -cast.pad
                width: cast.width + 2 * cast.pad
                height: cast.height + 2 * cast.pad
                property var blurred: blurPass
                property var shape: capture
                property color color: Qt.rgba(0, 0, 0, 0.22)
                property vector2d offset: Qt.vector2d(0, 5 / height)
                property real cut: root.bare ? 0 : 1
                fragmentShader: "qrc:/Sorvex/Core/Design/shaders/liftshadow.frag.qsb"
            }
        }
    }
}
