import QtQuick
import Sorvex

// A remote picture through the process-wide thumbnail cache. `phase` tells
// the caller what to draw: children are the placeholder, shown unless the
// thumbnail is ready.
Item {
    id: root
    property url url
    property real targetPixels: 256
    property alias fillMode: view.fillMode
    readonly property int phase: view.phase
    readonly property bool ready: view.phase === NRThumbView.Success
    readonly property bool failed: view.phase === NRThumbView.Failure
    /// Pixel size of the loaded picture (its aspect, for fitting a frame to it).
    readonly property size imageSize: view.imageSize
    default property alias placeholder: placeholderHolder.data

    Item {
        id: placeholderHolder
        anchors.fill: parent
        visible: !root.ready
    }
    NRThumbView {
        id: view
        anchors.fill: parent
        url: root.url
        targetPixels: root.targetPixels
        visible: root.ready
    }
}
