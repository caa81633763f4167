import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A shot's still frame at full size on black; the scene's art when the frame
// has no address or does not load.
NRSheet {
    id: sheet
    objectName: "dramaFramePreviewSheet"
    property var shot: null
    readonly property url frameUrl: shot === null ? "" : DramaPageKit.shotFrameUrl(shot)

    title: shot === null ? "" : DramaPageKit.previewTitle(shot)
    closeButton: true
    freshEachOpen: true
    minimumWidth: 560
    idealWidth: 680
    minimumHeight: 480
    idealHeight: 720
    onShotChanged: {
        if (shot !== null)
            open()
        else if (visible)
            close()
    }
    Component.onCompleted: if (shot !== null) open()

    // Inset from the sheet's edges and rounded, so the frame's corners stay
    // inside the sheet's.
    Item {
        RoundedClip {
            objectName: "dramaPreviewFrame"
            anchors.fill: parent
            anchors.margins: 12
            radius: 12
            Rectangle {
                anchors.fill: parent
                color: "black"
                PlaceholderArt {
                    objectName: "dramaPreviewArt"
                    anchors.fill: parent
                    visible: sheet.frameUrl.toString() === "" || thumb.failed
                    prompt: sheet.shot === null ? "" : sheet.shot.sceneDesc
                }
                NRThumbImage {
                    id: thumb
                    anchors.fill: parent
                    visible: sheet.frameUrl.toString() !== ""
                    url: sheet.frameUrl
                    targetPixels: 1600
                    fillMode: Image.PreserveAspectFit
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: !thumb.failed
                        running: visible
                        palette.dark: Brand.neon
                    }
                }
            }
        }
    }
}
