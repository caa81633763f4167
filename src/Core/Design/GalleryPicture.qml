import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A remote picture cropped into a rounded rectangle: a faint fill with a
// spinner while it loads, the placeholder art when there is no address or
// the load failed. The picture's corners are painted round under every
// renderer; the placeholder's are where masks can be drawn.
Item {
    id: root
    property url url
    property real targetPixels: 540
    property real radius: 16
    /// Keeps the top of a picture taller than the frame (else the middle).
    property alias alignTop: rounded.alignTop
    /// What the placeholder art is coloured from.
    property string prompt
    /// A spinner over the faint fill while the picture loads.
    property bool spinner: true
    readonly property bool hasUrl: url.toString() !== ""
    readonly property bool ready: thumb.phase === NRThumbView.Success
    readonly property bool failed: thumb.phase === NRThumbView.Failure

    Rectangle {
        anchors.fill: parent
        visible: root.hasUrl && !root.failed
        radius: root.radius
        color: Brand.withOpacity(Brand.primary, 0.06)
    }
    NRThumbView {
        id: thumb
        anchors.fill: parent
        visible: false // loads only; drawn rounded below
        url: root.url
        targetPixels: root.targetPixels
    }
    RoundedThumb {
        id: rounded
        anchors.fill: parent
        visible: root.hasUrl && root.ready
        source: thumb
        radius: root.radius
    }
    BusyIndicator {
        anchors.centerIn: parent
        width: 24
        height: 24
        visible: root.spinner && root.hasUrl && thumb.phase === NRThumbView.Empty
        running: visible
        palette.dark: Brand.lime
    }
    // Made only when shown: a tile with its picture carries no mask layer.
    Loader {
        anchors.fill: parent
        active: !root.hasUrl || root.failed
        sourceComponent: RoundedClip {
            radius: root.radius
            PlaceholderArt { anchors.fill: parent; prompt: root.prompt }
        }
    }
}
