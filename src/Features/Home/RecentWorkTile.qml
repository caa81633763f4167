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

    Rectangle {
        anchors.fill: parent
        visible: root.running
        color: Brand.withOpacity(Brand.primary, 0.06)
        NRScanline { anchors.fill: parent }
    }
    Item {
        anchors.fill: parent
        visible: root.succeeded
        NRThumbImage {
            id: recentThumb
            anchors.fill: parent
            visible: root.imageUrl.toString() !== ""
            url: root.imageUrl
            targetPixels: 288
            fillMode: NRThumbView.PreserveAspectCrop
            Rectangle { anchors.fill: parent; visible: !recentThumb.failed; color: Brand.withOpacity(Brand.primary, 0.06) }
            PlaceholderArt { anchors.fill: parent; visible: recentThumb.failed; prompt: root.gen.prompt }
        }
        PlaceholderArt {
            anchors.fill: parent
            visible: root.imageUrl.toString() === ""
            prompt: root.gen.prompt
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: !root.running && !root.succeeded
        color: Brand.withOpacity(Brand.danger, 0.15)
        NRIcon {
            anchors.centerIn: parent
            name: "exclamationmark.triangle.fill"
            size: 16
            color: Brand.danger
        }
    }
}
