import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// One panel of the project page's grid: its picture area by state and a
// caption bar with the label and the status word. 99 : 210, like a leaflet
// panel. A rendering tile carries a sweeping band unless motion is reduced.
Item {
    id: tile
    property int panelIndex
    property string label
    property string statusWord
    property int tone: FoldPanelListModel.Plain
    property int face: FoldPanelListModel.Clock
    property url thumbUrl
    property bool failed: false

    implicitHeight: width * 210 / 99
    Accessible.role: Accessible.StaticText
    Accessible.name: label + "，" + statusWord

    component StateFace: Item {
        property string icon
        property color tint
        anchors.fill: parent
        Rectangle { anchors.fill: parent; radius: 12; color: Brand.withOpacity(Brand.primary, 0.06) }
        NRIcon { anchors.centerIn: parent; name: parent.icon; size: 20; color: parent.tint }
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 12
        color: "transparent"
        clip: true

        Item {
            anchors.fill: parent
            StateFace {
                visible: tile.face === FoldPanelListModel.Sparkles
                icon: "sparkles"
                tint: Brand.lime
            }
            StateFace {
                visible: tile.face === FoldPanelListModel.Warning
                icon: "exclamationmark.triangle.fill"
                tint: Brand.danger
            }
            StateFace {
                visible: tile.face === FoldPanelListModel.Clock
                icon: "clock"
                tint: Brand.secondary
            }
            StateFace {
                visible: tile.face === FoldPanelListModel.Checkmark
                icon: "checkmark"
                tint: Brand.lime
            }
            // A finished panel's thumbnail, drawn with round corners once loaded.
            NRThumbView {
                id: thumb
                anchors.fill: parent
                visible: false
                url: tile.face === FoldPanelListModel.Thumbnail ? tile.thumbUrl : ""
                targetPixels: 360
            }
            StateFace {
                visible: tile.face === FoldPanelListModel.Thumbnail && thumb.phase !== NRThumbView.Success
                icon: thumb.phase === NRThumbView.Failure ? "exclamationmark.triangle" : "photo"
                tint: thumb.phase === NRThumbView.Failure ? Brand.danger : Brand.secondary
            }
            RoundedThumb {
                anchors.fill: parent
                visible: tile.face === FoldPanelListModel.Thumbnail && thumb.phase === NRThumbView.Success
                source: thumb
                radius: 12
            }
            // The sweeping band over a rendering tile.
            Rectangle {
                id: band
                visible: tile.face === FoldPanelListModel.Sparkles && !NRDesign.reduceMotion
                width: parent.width
                height: parent.height
                rotation: 18
                scale: 2.2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.5; color: Brand.withOpacity(Brand.primary, 0.14) }
                    GradientStop { position: 1; color: "transparent" }
                }
                NumberAnimation on x {
                    running: band.visible
                    from: -150
                    to: 150
                    duration: 1400
                    loops: Animation.Infinite
                }
            }
        }

        // Caption bar, its lower corners following the tile's.
        Item {
            id: captionBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: caption.implicitHeight + 8
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + 12
                y: -12
                radius: 12
                color: Qt.rgba(0, 0, 0, 0.45)
            }
            Row {
                id: caption
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                spacing: 3
                Text {
                    id: labelText
                    width: Math.max(0, parent.width - word.implicitWidth - 3)
                    text: tile.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Brand.onDarkText
                }
                Text {
                    id: word
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.statusWord
                    font.pixelSize: 9
                    color: tile.tone === FoldPanelListModel.Done ? Brand.neon
                         : tile.tone === FoldPanelListModel.Danger ? Brand.danger : Brand.onDarkText
                }
            }
        }
    }
    // The edge, drawn inside.
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 0.5
        border.color: tile.failed ? Brand.withOpacity(Brand.danger, 0.7) : Brand.withOpacity(Brand.primary, 0.12)
    }
}
