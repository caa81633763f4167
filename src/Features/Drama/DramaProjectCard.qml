import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// One project as a row: cover, title, shot count and style, status with the
// "已成片" and "渲染中" marks. A click opens it; its menu deletes it. Used by
// the drama tab and by the account hub's project list.
NRHoverLift {
    id: root
    required property var project
    signal open()
    signal deleteRequested()

    readonly property url coverUrl: DramaPageKit.projectCoverUrl(project)
    implicitHeight: button.implicitHeight

    NRPressableButton {
        id: button
        width: root.width
        implicitHeight: row.implicitHeight + 32
        Accessible.role: Accessible.Button
        Accessible.name: DramaPageKit.projectAccessibleName(root.project)
        onClicked: root.open()
        background: NRListCard { radius: 20 }
        contentItem: Item {
            RowLayout {
                id: row
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12

                Item {
                    implicitWidth: 72
                    implicitHeight: 72
                    RoundedClip {
                        id: coverMask
                        anchors.fill: parent
                        radius: 16
                        // The placeholder stands while the picture loads, fails or has no address.
                        NRThumbImage {
                            anchors.fill: parent
                            url: root.coverUrl
                            targetPixels: 320
                            fillMode: Image.PreserveAspectCrop
                            // The project's film mark stands in for the placeholder's sparkle: one mark, not two.
                            Item {
                                anchors.fill: parent
                                PlaceholderArt {
                                    anchors.fill: parent
                                    glyph: false
                                    prompt: DramaPageKit.projectCoverPrompt(root.project)
                                }
                                NRIcon { anchors.centerIn: parent; name: "film.stack"; size: 20; color: Qt.rgba(1, 1, 1, 0.9) }
                            }
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Text {
                        Layout.fillWidth: true
                        text: DramaPageKit.projectTitle(root.project)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: NRType.withWeight(NRType.callout, Font.DemiBold)
                        color: Brand.primary
                    }
                    Row {
                        spacing: 8
                        Text { text: DramaPageKit.projectShotCount(root.project); font: NRType.footnote; color: Brand.secondary }
                        Text { text: "·"; font: NRType.footnote; color: Brand.secondary }
                        Text {
                            text: DramaPageKit.projectStyle(root.project)
                            textFormat: Text.PlainText
                            font: NRType.footnote
                            color: Brand.secondary
                        }
                    }
                    Row {
                        spacing: 8
                        Text {
                            text: root.project.statusLabel
                            textFormat: Text.PlainText
                            font: NRType.withWeight(NRType.footnote, Font.Medium)
                            color: root.project.status === "done" ? Brand.lime : Brand.secondary
                        }
                        Row {
                            visible: DramaPageKit.projectHasEpisode(root.project)
                            spacing: 3
                            NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "checkmark.seal.fill"; size: 11; color: Brand.lime }
                            Text { text: "已成片"; font: NRType.footnote; color: Brand.lime }
                        }
                        Row {
                            visible: root.project.anyRendering
                            spacing: 3
                            NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "bolt.horizontal.circle.fill"; size: 11; color: "orange" }
                            Text { text: "渲染中"; font: NRType.footnote; color: "orange" }
                        }
                    }
                }

                NRIcon { name: "chevron.right"; size: 10; color: Brand.withOpacity(Brand.primary, 0.35) }
            }
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: menu.popup()
        }
        NRMenu {
            id: menu
            NRMenuItem {
                text: "删除项目"
                icon.name: "trash"
                destructive: true
                onTriggered: root.deleteRequested()
            }
        }
    }
}
