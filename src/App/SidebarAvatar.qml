import QtQuick
import Qt5Compat.GraphicalEffects
import Sorvex

// The 28-point avatar: the picture in a circle, a placeholder while it loads
// or when it fails, or the initial on a lime circle when there is no picture.
Item {
    id: root
    property url url
    property string initial
    width: 28
    height: 28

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
            font.pixelSize: 13
            font.weight: Font.Black
            color: Brand.acidInk
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: root.hasUrl && picture.status !== Image.Ready
        color: Brand.withOpacity(Brand.primary, 0.08)
        NRIcon { anchors.centerIn: parent; name: "person.fill"; size: 12; color: Brand.secondary }
    }
    Image {
        id: picture
        anchors.fill: parent
        visible: root.hasUrl && status === Image.Ready && !root.effectsAvailable
        source: root.hasUrl ? root.url : ""
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(56, 56)
    }
    OpacityMask {
        anchors.fill: parent
        visible: root.hasUrl && picture.status === Image.Ready && root.effectsAvailable
        source: picture
        maskSource: Rectangle { width: 28; height: 28; radius: 14 }
    }
}
