import QtQuick
import Sorvex

// A recent image job: the scan line while it runs, its picture (or placeholder
// art) when it succeeded, the warning triangle otherwise. Fills its frame.
Item {
    id: root
    required property var gen
    readonly property bool running: gen.status === "queued" || gen.status === "rendering" || gen.status === "processing"
    readonly property bool succeeded: gen.status === "succeeded"
    readonly property bool demoArt: succeeded && gen.demo === true && gen.images.length === 0
    // The thumbnail when present (even empty), else the first picture.
    readonly property url imageUrl: {
        if (!succeeded || demoArt)
            return ""
        const location = gen.thumbUrl !== null ? gen.thumbUrl : (gen.images.length > 0 ? gen.images[0] : "")
        return PromptCardActions.mediaUrlOf(location)
    }

    /// The frame's corners: everything the tile draws keeps inside them.
    property real radius: 0

    Rectangle {
        anchors.fill: parent
        visible: root.running
        radius: root.radius
        color: Brand.withOpacity(Brand.primary, 0.06)
        RoundedClip { anchors.fill: parent; radius: root.radius; NRScanline { anchors.fill: parent } }
    }
    GalleryPicture {
        anchors.fill: parent
        visible: root.succeeded
        url: root.imageUrl
        targetPixels: 288
        radius: root.radius
        spinner: false
        prompt: root.gen.prompt
    }
    Rectangle {
        anchors.fill: parent
        visible: !root.running && !root.succeeded
        radius: root.radius
        color: Brand.withOpacity(Brand.danger, 0.15)
        NRIcon {
            anchors.centerIn: parent
            name: "exclamationmark.triangle.fill"
            size: 16
            color: Brand.danger
        }
    }
}
