import QtQuick
import Qt5Compat.GraphicalEffects
import Sorvex

// The account's round avatar: the picture in a circle, a grey person while it
// loads or when it fails, or the initial on a lime circle without a picture.
Item {
    id: root
    property url url
    property string initial
    property real size: 60
    // The small sidebar avatar sets smaller ones.
    property real initialPixelSize: NRType.title2.pixelSize
    property real placeholderIconSize: 22
    width: size
    height: size

    readonly property bool hasUrl: url.toString().length > 0
    readonly property bool effectsAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                             && GraphicsInfo.api !== GraphicsInfo.Unknown

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: !root.hasUrl
        color: Brand.lime
        Text {
            anchors.centerIn: parent
            text: root.initial
            textFormat: Text.PlainText
            font.pixelSize: root.initialPixelSize
            font.weight: Font.Black
            color: Brand.acidInk
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: root.hasUrl && picture.status !== Image.Ready
        color: Brand.withOpacity(Brand.primary, 0.08)
        NRIcon { anchors.centerIn: parent; name: "person.fill"; size: root.placeholderIconSize; color: Brand.secondary }
    }
    Image {
        id: picture
        anchors.fill: parent
        visible: root.hasUrl && status === Image.Ready && !root.effectsAvailable
        source: root.hasUrl ? root.url : ""
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(root.size * 2, root.size * 2)
    }
    OpacityMask {
        anchors.fill: parent
        visible: root.hasUrl && picture.status === Image.Ready && root.effectsAvailable
        source: picture
        maskSource: Rectangle { width: root.size; height: root.size; radius: root.size / 2 }
    }
}
