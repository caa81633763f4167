import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A picture or video of a reply shown large. The full preview with its
// player and saving comes with the result cards; until then a picture shows
// here and a video shows its address.
NRSheet {
    id: root
    required property CopilotPageController controller
    readonly property var preview: controller.mediaPreview
    title: "预览"
    buttonTitle: "关闭"
    freshEachOpen: true
    visible: preview !== undefined && preview !== null
    onDismissed: controller.closeMedia()

    Item {
        Image {
            anchors.fill: parent
            anchors.margins: 16
            visible: root.preview && root.preview.kind === "image"
            source: visible ? PromptCardActions.mediaUrlOf(root.preview.url) : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        Text {
            anchors.centerIn: parent
            width: parent.width - 32
            visible: root.preview && root.preview.kind !== "image"
            text: root.preview ? root.preview.url : ""
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            font: NRType.footnote
            color: Brand.secondary
        }
    }
}
