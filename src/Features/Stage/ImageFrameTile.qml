import QtQuick
import Sorvex

// The strip tile of one frame: a developing fill while the job runs, the
// thumbnail when it has developed, a warning mark when it failed. Fills the
// tile frame the strip gives it.
Item {
    id: root
    property stageFrame frame
    property var heroLayer: null
    property bool isCurrent: false
    readonly property int stageState: frame.state
    // Its picture is on the stage while current, so the tile steps back.
    readonly property bool standsDown: isCurrent && heroLayer !== null && !NRDesign.reduceMotion

    Item {
        anchors.fill: parent
        visible: root.stageState === StageState.Active
        Rectangle { anchors.fill: parent; color: Brand.withOpacity(Brand.primary, 0.06) }
        Loader {
            anchors.fill: parent
            active: parent.visible
            sourceComponent: NRScanline { onDarkSurface: false }
        }
    }

    Item {
        anchors.fill: parent
        visible: root.stageState === StageState.Developed
        opacity: root.standsDown ? 0.25
                 : root.heroLayer && root.heroLayer.outboundId === root.frame.id ? 0 : 1
        NRThumbImage {
            id: thumb
            anchors.fill: parent
            url: root.frame.pictureUrl
            targetPixels: 180
            Rectangle {
                anchors.fill: parent
                visible: !thumb.failed
                color: Brand.withOpacity(Brand.primary, 0.06)
            }
            PlaceholderArt {
                anchors.fill: parent
                visible: thumb.failed
                prompt: root.frame.placeholderPrompt
            }
        }
    }

    Item {
        anchors.fill: parent
        visible: root.stageState === StageState.Failed
        Rectangle { anchors.fill: parent; color: Brand.withOpacity(Brand.danger, 0.15) }
        StageGlyph {
            anchors.centerIn: parent
            // The icon set's version lacks its triangle.
            name: "exclamationmark.triangle.fill"
            size: 16
            color: Brand.danger
        }
    }
}
