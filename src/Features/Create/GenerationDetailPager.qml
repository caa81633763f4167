import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The pictures of a job: the one on show large and zoomable, a strip of
// thumbnails beneath when there are two or more; a placeholder for a demo job
// without pictures; a quiet box otherwise.
ColumnLayout {
    id: root
    required property GenerationDetailController controller
    spacing: 8

    // The picture on show. Re-created for each picture so that it starts unzoomed.
    Repeater {
        model: root.controller.pagerMode === GenerationDetailController.Images ? [root.controller.selectedImageIndex] : []
        RoundedClip {
            Layout.fillWidth: true
            Layout.preferredHeight: 380
            radius: 18
            ZoomableImage {
                anchors.fill: parent
                // A loaded picture is fitted into the frame and rounded itself,
                // not only the frame around it.
                RoundedClip {
                    readonly property size natural: picture.ready && picture.imageSize.width > 0 && picture.imageSize.height > 0
                                                    ? picture.imageSize : Qt.size(parent.width, parent.height)
                    readonly property real fit: Math.min(parent.width / natural.width, parent.height / natural.height)
                    anchors.centerIn: parent
                    width: natural.width * fit
                    height: natural.height * fit
                    radius: 18
                    NRThumbImage {
                        id: picture
                        anchors.fill: parent
                        url: root.controller.currentImageUrl
                        targetPixels: 2048
                        fillMode: NRThumbView.PreserveAspectFit
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "作品图片"
                        Rectangle {
                            anchors.fill: parent
                            visible: !picture.failed
                            color: Brand.withOpacity(Brand.primary, 0.06)
                            BusyIndicator {
                                anchors.centerIn: parent
                                running: parent.visible
                                implicitWidth: 28; implicitHeight: 28
                                palette.dark: Brand.lime
                            }
                        }
                        PlaceholderArt {
                            anchors.fill: parent
                            visible: picture.failed
                            prompt: root.controller.prompt
                        }
                    }
                }
            }
        }
    }

    Row {
        Layout.alignment: Qt.AlignHCenter
        visible: root.controller.imageUrls.length >= 2
        spacing: 8
        Repeater {
            model: root.controller.imageUrls.length >= 2 ? root.controller.imageUrls : []
            AbstractButton {
                id: tile
                required property var modelData
                required property int index
                readonly property bool current: index === root.controller.selectedImageIndex
                width: 52; height: 52
                Accessible.name: "第 " + (index + 1) + " 张"
                Accessible.checkable: true
                Accessible.checked: current
                onClicked: root.controller.selectedImageIndex = index
                contentItem: Item {
                    RoundedClip {
                        anchors.fill: parent
                        radius: 8
                        NRThumbImage {
                            anchors.fill: parent
                            url: tile.modelData
                            targetPixels: 156
                            fillMode: NRThumbView.PreserveAspectCrop
                            Rectangle { anchors.fill: parent; color: Brand.withOpacity(Brand.primary, 0.06) }
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        antialiasing: true
                        color: "transparent"
                        border.width: tile.current ? 2 : 1
                        border.color: tile.current ? Brand.lime : Brand.hairline
                    }
                }
                background: null
            }
        }
    }

    RoundedClip {
        Layout.fillWidth: true
        Layout.preferredHeight: 380
        visible: root.controller.pagerMode === GenerationDetailController.DemoPlaceholder
        radius: 18
        ZoomableImage {
            anchors.fill: parent
            // The art's glow reaches past its edges; the frame keeps it to the picture.
            RoundedClip {
                readonly property real ratio: Math.max(0.01, root.controller.aspectRatio)
                anchors.centerIn: parent
                width: Math.min(parent.width, parent.height * ratio)
                height: width / ratio
                radius: 18
                PlaceholderArt {
                    anchors.fill: parent
                    prompt: root.controller.prompt
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "演示占位图"
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 280
        visible: root.controller.pagerMode === GenerationDetailController.Empty
        radius: 18
        antialiasing: true
        color: Brand.withOpacity(Brand.primary, 0.06)
        Text {
            anchors.centerIn: parent
            text: root.controller.emptyText
            textFormat: Text.PlainText
            font: NRType.callout
            color: Brand.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
