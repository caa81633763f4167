import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// One tile of the asset grid: the square thumbnail (placeholder art with the
// kind's symbol while loading, after a failure or without an address, and a
// play badge on videos), the title and the sharer's line. A click opens it.
NRHoverLift {
    id: root
    required property string assetId
    required property string displayTitle
    required property bool isVideo
    required property string thumbSource
    required property string ownerName
    required property string timeText
    required property string accessibleName
    signal open()

    implicitHeight: button.implicitHeight

    Button {
        id: button
        objectName: "enterpriseAssetCell"
        width: root.width
        padding: 8
        hoverEnabled: true
        Accessible.name: root.accessibleName
        onClicked: root.open()
        background: NRListCard { radius: 16 }

        contentItem: ColumnLayout {
            spacing: 4

            RoundedClip {
                Layout.fillWidth: true
                Layout.preferredHeight: width
                radius: 12
                NRThumbImage {
                    anchors.fill: parent
                    url: root.thumbSource
                    targetPixels: 480
                    fillMode: Image.PreserveAspectCrop
                    Item {
                        anchors.fill: parent
                        PlaceholderArt { anchors.fill: parent; prompt: root.displayTitle }
                        NRIcon {
                            anchors.centerIn: parent
                            name: root.isVideo ? "film" : "photo"
                            size: 20
                            color: Brand.onDarkText
                        }
                    }
                }
                Rectangle {
                    visible: root.isVideo
                    anchors.centerIn: parent
                    width: 26
                    height: 26
                    radius: 13
                    color: Qt.rgba(0, 0, 0, 0.45)
                    NRIcon { anchors.centerIn: parent; name: "play.fill"; size: 11; color: Brand.onDarkText }
                }
            }
            Text {
                Layout.fillWidth: true
                text: root.displayTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: NRType.withWeight(NRType.footnote, Font.Medium)
                color: Brand.primary
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                NRIcon { name: root.isVideo ? "film" : "photo"; size: 10; color: Brand.secondary }
                Text {
                    Layout.fillWidth: true
                    text: root.ownerName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: NRType.caption2Size
                    color: Brand.secondary
                }
                Text {
                    visible: root.timeText !== ""
                    text: root.timeText
                    textFormat: Text.PlainText
                    font.pixelSize: NRType.caption2Size
                    color: Brand.secondary
                }
            }
        }
    }
}
