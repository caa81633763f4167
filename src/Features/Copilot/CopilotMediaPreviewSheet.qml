import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A picture, video or demo placeholder of a reply shown large on black: the
// title is the work's prompt ("作品预览" without one), a picture or the
// placeholder can be zoomed between 0.5× and 4×, a video waits for its play
// button. `preview` is the page's CopilotCardKit.preview map, or null.
NRSheet {
    id: root
    property var preview: null
    readonly property bool shown: preview !== undefined && preview !== null

    title: shown ? preview.title : "作品预览"
    buttonTitle: "关闭"
    idealWidth: 720
    idealHeight: 640
    freshEachOpen: true
    visible: shown

    Item {
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.9) }
        Item {
            id: stage
            anchors.fill: parent
            anchors.margins: 16
            readonly property string kind: root.shown ? root.preview.kind : ""

            ZoomableImage {
                objectName: "previewPicture"
                anchors.fill: parent
                visible: stage.kind === "image"
                Rectangle {
                    anchors.fill: parent
                    visible: picture.status === Image.Loading
                    color: Brand.withOpacity(Brand.primary, 0.06)
                    BusyIndicator { anchors.centerIn: parent; running: parent.visible; palette.dark: Brand.lime }
                }
                Image {
                    id: picture
                    anchors.fill: parent
                    source: stage.kind === "image" ? root.preview.url : ""
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    cache: false
                }
                Item {
                    anchors.centerIn: parent
                    visible: stage.kind === "image" && (picture.status === Image.Error || picture.status === Image.Null)
                    width: Math.min(parent.width, parent.height)
                    height: width
                    clip: true
                    PlaceholderArt { anchors.fill: parent; prompt: root.shown ? root.preview.prompt : "" }
                }
            }
            ZoomableImage {
                objectName: "previewPlaceholder"
                anchors.fill: parent
                visible: stage.kind === "placeholder"
                Item {
                    anchors.centerIn: parent
                    width: Math.min(parent.width, parent.height)
                    height: width
                    clip: true
                    PlaceholderArt {
                        anchors.fill: parent
                        prompt: stage.kind === "placeholder" ? root.preview.location : ""
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "演示占位图"
                    }
                }
            }
            Loader {
                anchors.fill: parent
                active: stage.kind === "video" && root.preview.hasUrl
                sourceComponent: CopilotInlineVideo { source: root.preview.url }
            }
            Text {
                objectName: "videoInvalid"
                anchors.centerIn: parent
                visible: stage.kind === "video" && !root.preview.hasUrl
                text: "视频地址无效"
                textFormat: Text.PlainText
                font: NRType.callout
                color: Brand.secondary
            }
        }
    }
}
