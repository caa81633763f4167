import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A developed frame: its picture at full size (a placeholder for
// demonstration frames and pictures that cannot be found), revealed from a
// blur and zoomable. Make one per frame id: zoom and reveal belong to it.
ZoomableImage {
    id: root
    property stageFrame frame
    readonly property url pictureUrl: frame.pictureUrl
    readonly property bool hasUrl: pictureUrl.toString() !== ""
    readonly property int imageStatus: hasUrl ? picture.status : Image.Null
    Accessible.role: Accessible.Graphic
    Accessible.name: frame.gen.prompt

    // A placeholder instead of a picture: coloured from the prompt, revealed.
    NRDevelopReveal {
        anchors.fill: parent
        visible: !root.hasUrl
        PlaceholderArt { anchors.fill: parent; prompt: root.frame.placeholderPrompt }
    }

    // Loads the picture; once it is ready, a second view of it (served from
    // the image cache) develops out of the blur.
    Image {
        id: picture
        anchors.fill: parent
        visible: false
        source: root.pictureUrl
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
    }
    Loader {
        anchors.fill: parent
        active: root.imageStatus === Image.Ready
        sourceComponent: NRDevelopReveal {
            Image {
                anchors.fill: parent
                source: root.pictureUrl
                fillMode: Image.PreserveAspectCrop
                smooth: true
                mipmap: true
            }
        }
    }
    // Still loading.
    Item {
        anchors.fill: parent
        visible: root.imageStatus === Image.Loading
        Rectangle { anchors.fill: parent; color: Brand.withOpacity(Brand.primary, 0.05) }
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
            palette.dark: Brand.neon
            Accessible.name: "加载中"
        }
    }
    // Failed to load: the prompt's placeholder, without the reveal.
    PlaceholderArt {
        anchors.fill: parent
        visible: root.imageStatus === Image.Error
        prompt: root.frame.gen.prompt
    }
}
