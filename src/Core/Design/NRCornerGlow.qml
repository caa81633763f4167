import QtQuick
import QtQuick.Shapes

// A radial glow from the bottom-leading corner to clear at `radius`: the
// rendition for renderers without shaders (the aurora's shader draws it
// otherwise). Loaded by file name, so the shapes module is loaded only here.
Shape {
    id: root
    property color color: "transparent"
    property real radius: 520
    ShapePath {
        strokeColor: "transparent"
        fillGradient: RadialGradient {
            centerX: 0; centerY: root.height; centerRadius: root.radius
            focalX: 0; focalY: root.height; focalRadius: 0
            GradientStop { position: 0; color: root.color }
            GradientStop { position: 1; color: "transparent" }
        }
        startX: 0; startY: 0
        PathLine { x: root.width; y: 0 }
        PathLine { x: root.width; y: root.height }
        PathLine { x: 0; y: root.height }
        PathLine { x: 0; y: 0 }
    }
}
