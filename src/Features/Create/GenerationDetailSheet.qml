import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The detail sheet of one image job: its pictures, prompt, facts, the switch
// that publishes it and the actions (save, share, replicate, edit, delete).
// It opens while `gen` holds a job and tells the presenter through
// `dismissed` that it has closed, by whatever means.
NRSheet {
    id: root
    property var gen: null
    property AppState appState: null
    property CreateDraft draft: null
    property GenerationStore store: null

    title: "作品详情"
    closeButton: true
    minimumWidth: 560
    minimumHeight: 480
    idealWidth: 680
    idealHeight: 720
    // Every presentation starts from scratch: save, edit and publish states included.
    freshEachOpen: true

    onGenChanged: gen ? open() : close()
    Component.onCompleted: if (gen) open()

    Item {
        GenerationDetailController {
            id: detail
            gen: root.gen
            appState: root.appState
            draft: root.draft
            store: root.store
            onDismissRequested: root.close()
        }

        // The rows scroll above the action bar, never under it: a row the
        // sheet opens on is either whole above the bar or out of view, and
        // the rows below the view's foot fade there instead of ending at a cut.
        ScrollView {
            id: scroller
            objectName: "detailScroll"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: actionBar.top
            anchors.bottomMargin: 4
            contentWidth: availableWidth
            clip: true

            Item {
                width: scroller.availableWidth
                // 16 points round the rows and 72 more under them.
                implicitHeight: column.implicitHeight + 32 + 72
                ColumnLayout {
                    id: column
                    objectName: "detailColumn"
                    x: 16; y: 16
                    width: scroller.availableWidth - 32
                    spacing: 20

                    GenerationDetailPager { Layout.fillWidth: true; controller: detail }

                    Item {
                        Layout.fillWidth: true
                        implicitHeight: promptColumn.implicitHeight + 28
                        NRGlassCard { anchors.fill: parent; radius: 14 }
                        ColumnLayout {
                            id: promptColumn
                            x: 14; y: 14
                            width: parent.width - 28
                            spacing: 8
                            Text {
                                text: "提示词"
                                textFormat: Text.PlainText
                                font.pixelSize: NRType.captionSize
                                font.weight: Font.DemiBold
                                color: Brand.secondary
                            }
                            TextEdit {
                                Layout.fillWidth: true
                                text: detail.prompt
                                textFormat: TextEdit.PlainText
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                font.pixelSize: NRType.bodySize
                                color: Brand.primary
                                selectionColor: Brand.withOpacity(Brand.lime, 0.4)
                                selectedTextColor: Brand.primary
                                Accessible.role: Accessible.StaticText
                                Accessible.name: "提示词：" + text
                            }
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                        objectName: "detailMeta"
                        implicitHeight: metaColumn.implicitHeight + 28
                        NRGlassCard { anchors.fill: parent; radius: 14 }
                        ColumnLayout {
                            id: metaColumn
                            x: 14; y: 14
                            width: parent.width - 28
                            spacing: 8
                            Repeater {
                                model: detail.metaRows
                                RowLayout {
                                    required property var modelData
                                    Layout.fillWidth: true
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: modelData.label + "：" + modelData.value
                                    Text {
                                        text: parent.modelData.label
                                        textFormat: Text.PlainText
                                        font.pixelSize: NRType.subheadlineSize
                                        color: Brand.secondary
                                    }
                                    Item { Layout.fillWidth: true }
                                    Text {
                                        text: parent.modelData.value
                                        textFormat: Text.PlainText
                                        font.pixelSize: NRType.subheadlineSize
                                        color: Brand.primary
                                    }
                                }
                            }
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                        objectName: "detailPublish"
                        visible: detail.showsPublishRow
                        implicitHeight: publishRow.implicitHeight + 28
                        Component.onCompleted: if (visible) detail.syncPublished()
                        onVisibleChanged: if (visible) detail.syncPublished()
                        NRGlassCard { anchors.fill: parent; radius: 14 }
                        RowLayout {
                            id: publishRow
                            x: 14; y: 14
                            width: parent.width - 28
                            spacing: 8
                            ColumnLayout {
                                spacing: 2
                                Text {
                                    text: "发布到广场"
                                    textFormat: Text.PlainText
                                    font.pixelSize: NRType.subheadlineSize
                                    color: Brand.primary
                                }
                                Text {
                                    text: "公开后出现在作品广场与你的公开主页"
                                    textFormat: Text.PlainText
                                    font.pixelSize: NRType.captionSize
                                    color: Brand.secondary
                                }
                            }
                            Item { Layout.fillWidth: true }
                            BusyIndicator {
                                visible: detail.publishBusy
                                running: visible
                                implicitWidth: 18; implicitHeight: 18
                                palette.dark: Brand.lime
                            }
                            // The switch follows the controller; a flip only asks for the change.
                            NRSwitch {
                                objectName: "publishSwitch"
                                Accessible.name: "发布到广场"
                                enabled: detail.publishEnabled
                                on: detail.published
                                onSwitched: value => detail.togglePublish(value)
                            }
                        }
                    }
                }
            }
        }

        NRScrollFade {
            anchors.left: scroller.left
            anchors.right: scroller.right
            anchors.bottom: scroller.bottom
            flickable: scroller.contentItem
        }

        NRGlassActionBar {
            id: actionBar
            objectName: "detailActionBar"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            width: Math.min(parent.width - 24, 520)

            NRGlassActionButton {
                icon.name: "square.and.arrow.down"
                title: detail.saveTitle
                enabled: detail.canSave
                onClicked: detail.save()
            }
            ShareMenuButton {
                url: detail.currentImageUrl
                kind: MediaShare.Image
                canSave: detail.canSave
                enabled: detail.canShare
                onSaveRequested: detail.save()
            }
            NRGlassActionButton {
                icon.name: "doc.on.doc"
                title: "复刻"
                tone: "accent"
                onClicked: detail.replicate()
            }
            NRGlassActionButton {
                icon.name: "wand.and.stars"
                title: detail.editTitle
                enabled: detail.canEdit
                onClicked: detail.edit()
            }
            NRGlassActionButton {
                icon.name: "trash"
                title: "删除"
                tone: "danger"
                enabled: detail.canDelete
                onClicked: deleteConfirm.open()
            }
        }

        NRConfirmDialog {
            id: deleteConfirm
            title: "删除这件作品？"
            confirmTitle: "删除"
            onConfirmed: detail.deleteConfirmed()
        }
    }
}
