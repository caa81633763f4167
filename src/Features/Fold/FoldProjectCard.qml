import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// One project of the fold list: cover, title, panel count and design mode,
// status with the finished and rendering marks, and the creation time. A
// click opens it; its context menu deletes it (after the page's confirmation).
NRHoverLift {
    id: root
    /// The card's texts, as FoldHomeController.card() makes them.
    required property var card
    signal open()
    signal deleteRequested()

    implicitHeight: button.implicitHeight

    Button {
        id: button
        objectName: "foldProjectCard"
        width: root.width
        padding: 16
        hoverEnabled: true
        Accessible.name: root.card.accessibleLabel
        onClicked: root.open()
        background: NRListCard { radius: 20 }

        contentItem: RowLayout {
            spacing: 12

            RoundedClip {
                Layout.preferredWidth: 72
                Layout.preferredHeight: 72
                radius: 16
                NRThumbImage {
                    anchors.fill: parent
                    url: root.card.coverUrl
                    targetPixels: 320
                    fillMode: Image.PreserveAspectCrop
                    // Shown while loading, after a failure and without a cover: the
                    // leaflet's mark in place of the placeholder's sparkle.
                    Item {
                        anchors.fill: parent
                        PlaceholderArt { anchors.fill: parent; glyph: false; prompt: root.card.placeholderSeed }
                        NRIcon {
                            anchors.centerIn: parent
                            name: "rectangle.split.3x1"
                            size: 20
                            color: Qt.rgba(1, 1, 1, 0.9)
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    Layout.fillWidth: true
                    text: root.card.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: NRType.withWeight(NRType.callout, Font.DemiBold)
                    color: Brand.primary
                }
                Row {
                    spacing: 8
                    Repeater {
                        model: [root.card.panelsText, "·", root.card.modeLabel]
                        Text {
                            required property string modelData
                            text: modelData
                            textFormat: Text.PlainText
                            font: NRType.footnote
                            color: Brand.secondary
                        }
                    }
                }
                RowLayout {
                    spacing: 8
                    Text {
                        text: root.card.statusLabel
                        textFormat: Text.PlainText
                        font: NRType.withWeight(NRType.footnote, Font.Medium)
                        color: root.card.done ? Brand.lime : Brand.secondary
                    }
                    Row {
                        visible: root.card.done
                        spacing: 3
                        NRIcon { name: "checkmark.seal.fill"; size: 12; color: Brand.lime; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "已成品"; font: NRType.footnote; color: Brand.lime }
                    }
                    Row {
                        visible: root.card.renderingText !== ""
                        spacing: 3
                        NRIcon { name: "bolt.horizontal.circle.fill"; size: 12; color: "#FF9500"; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: root.card.renderingText; textFormat: Text.PlainText; font: NRType.footnote; color: "#FF9500" }
                    }
                    Text {
                        visible: root.card.timeText !== ""
                        text: root.card.timeText
                        textFormat: Text.PlainText
                        font.pixelSize: NRType.caption2Size
                        color: Brand.withOpacity(Brand.primary, 0.35)
                    }
                }
            }

            NRIcon {
                Layout.alignment: Qt.AlignVCenter
                name: "chevron.right"
                size: 10
                color: Brand.withOpacity(Brand.primary, 0.35)
            }
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: contextMenu.popup()
        }
    }

    NRMenu {
        id: contextMenu
        NRMenuItem {
            objectName: "foldDeleteItem"
            text: "删除项目"
            icon.name: "trash"
            destructive: true
            onTriggered: root.deleteRequested()
        }
    }
}
