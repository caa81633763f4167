import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The finished leaflet: the long image, zoomable in place, under a header of
// its panel count, design mode and cost, and the glass bar of save, share
// and PDF. It works on the project it was given.
Item {
    id: root
    objectName: "foldResultPage"
    property var projectValue
    signal back()

    FoldResultController {
        id: controller
        objectName: "foldResultController"
        project: root.projectValue
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        NRPageHeader {
            Layout.fillWidth: true
            title: controller.navigationTitle
            backShown: true
            onBackClicked: root.back()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            spacing: 12

            // Header.
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                NRIcon { name: "checkmark.seal.fill"; size: 15; color: Brand.lime }
                Text {
                    objectName: "foldResultHeader"
                    text: controller.headerText
                    textFormat: Text.PlainText
                    font: NRType.footnote
                    color: Brand.secondary
                }
                Item { Layout.fillWidth: true }
                Item {
                    objectName: "foldResultCredits"
                    visible: controller.creditsText !== ""
                    implicitWidth: creditsLabel.implicitWidth + 24
                    implicitHeight: creditsLabel.implicitHeight + 12
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: Brand.lime
                        NRAcidGloss { anchors.fill: parent }
                    }
                    Text {
                        id: creditsLabel
                        anchors.centerIn: parent
                        text: controller.creditsText
                        font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                        color: Brand.acidInk
                    }
                }
            }

            // The long image.
            Item {
                id: frame
                objectName: "foldResultImageFrame"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                readonly property bool hasUrl: controller.imageUrl.toString() !== ""
                readonly property bool loaded: longImage.phase === NRThumbView.Success
                readonly property bool failed: hasUrl && longImage.phase === NRThumbView.Failure
                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: Brand.withOpacity(Brand.primary, 0.06)
                    visible: !frame.loaded && !frame.failed
                    BusyIndicator {
                        anchors.centerIn: parent
                        running: parent.visible
                        palette.dark: Brand.lime
                    }
                }
                PlaceholderArt {
                    anchors.fill: parent
                    visible: frame.failed
                    prompt: controller.placeholderSeed
                }
                ZoomableImage {
                    objectName: "foldResultZoom"
                    anchors.fill: parent
                    NRThumbView {
                        id: longImage
                        objectName: "foldResultImage"
                        anchors.fill: parent
                        url: controller.imageUrl
                        fillMode: NRThumbView.PreserveAspectFit
                        // A tall leaflet is decoded at a size one texture
                        // holds and the largest zoom needs: its full size
                        // could pass both the decoder's allocation limit and
                        // the GPU's texture size and leave it blank.
                        targetPixels: 8192
                        cached: false
                        visible: frame.loaded
                    }
                }
            }
        }

        NRGlassActionBar {
            objectName: "foldResultBar"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(root.width, 420)
            Layout.topMargin: 8
            NRGlassActionButton {
                objectName: "foldResultSave"
                icon.name: "square.and.arrow.down"
                title: controller.saveTitle
                enabled: controller.canSave
                onClicked: controller.save()
            }
            NRGlassActionButton {
                objectName: "foldResultShare"
                icon.name: "square.and.arrow.up"
                title: "分享"
                enabled: controller.canShareImage
                onClicked: controller.shareImage()
            }
            NRGlassActionButton {
                objectName: "foldResultPdf"
                icon.name: "doc.richtext"
                title: controller.pdfTitle
                tone: controller.hasLocalPdf ? "accent" : "normal"
                enabled: controller.hasLocalPdf || controller.canDownloadPdf
                onClicked: controller.hasLocalPdf ? controller.sharePdf() : controller.downloadPdf()
            }
        }
    }
}
