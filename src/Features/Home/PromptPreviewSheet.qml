import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// One prompt card large: example picture, title, engine and the full prompt,
// which can be copied; "立即使用" hands the card back (`used`), either
// "取消" asks to close (`cancelled`). It opens while `card` holds a card and
// never closes itself: the presenter clears the card.
NRSheet {
    id: root
    property var card: null
    signal used(var card)
    signal cancelled()

    title: "咒语预览"
    buttonTitle: "取消"
    minimumWidth: 480
    minimumHeight: 380
    idealWidth: 560
    idealHeight: 560
    freshEachOpen: true
    onCardChanged: card ? open() : close()
    Component.onCompleted: if (card) open()
    onDismissed: if (card) cancelled()

    Item {
        readonly property var shown: root.card
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            ScrollView {
                id: scroller
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true
                Column {
                    x: 16
                    y: 16
                    width: scroller.availableWidth - 32
                    spacing: 16
                    bottomPadding: 16
                    GalleryPicture {
                        objectName: "previewPicture"
                        width: parent.width
                        // Never so tall that the prompt opens below the
                        // fold: the picture gives way to the title and the
                        // prompt card, down to a strip of 120.
                        height: Math.max(120, Math.min(root.card ? PromptCardActions.previewImageHeightOf(root.card) : 240,
                            scroller.availableHeight - titleRow.height - promptBox.height - 16 * 3 - 16))
                        radius: 16
                        url: root.card ? PromptCardActions.thumbUrlOf(root.card) : ""
                        targetPixels: 1080
                        prompt: root.card ? root.card.prompt : ""
                    }
                    RowLayout {
                        id: titleRow
                        width: parent.width
                        spacing: 8
                        Text {
                            Layout.fillWidth: true
                            text: root.card ? root.card.displayTitle : ""
                            textFormat: Text.PlainText
                            font: NRType.headline
                            color: Brand.primary
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Text {
                            text: root.card ? PromptCardActions.engineLabelOf(root.card) : ""
                            textFormat: Text.PlainText
                            font.family: NRType.monoLabel.family
                            font.pixelSize: NRType.monoLabel.pixelSize
                            font.weight: NRType.monoLabel.weight
                            font.letterSpacing: NRType.monoTracking
                            font.capitalization: Font.AllUppercase
                            color: Brand.lime
                        }
                    }
                    Item {
                        id: promptBox
                        width: parent.width
                        height: promptColumn.implicitHeight + 32
                        NRGlassCard { anchors.fill: parent; radius: 16 }
                        Column {
                            id: promptColumn
                            x: 16
                            y: 16
                            width: parent.width - 32
                            spacing: 8
                            RowLayout {
                                width: parent.width
                                Text {
                                    Layout.fillWidth: true
                                    text: "咒语全文"
                                    textFormat: Text.PlainText
                                    font.family: NRType.monoLabel.family
                                    font.pixelSize: NRType.monoLabel.pixelSize
                                    font.weight: NRType.monoLabel.weight
                                    font.letterSpacing: NRType.monoTracking
                                    color: Brand.secondary
                                }
                                NRPressableButton {
                                    objectName: "previewCopy"
                                    Accessible.name: "复制"
                                    implicitWidth: copyRow.implicitWidth
                                    implicitHeight: copyRow.implicitHeight + 8
                                    onClicked: PromptCardActions.copyCard(root.card)
                                    contentItem: Item {
                                        Row {
                                            id: copyRow
                                            anchors.centerIn: parent
                                            spacing: 4
                                            NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "doc.on.doc"; size: NRType.smallIconSize; color: Brand.lime }
                                            Text {
                                                anchors.verticalCenter: parent.verticalCenter
                                                text: "复制"
                                                textFormat: Text.PlainText
                                                font.pixelSize: NRType.footnote.pixelSize
                                                font.weight: Font.Medium
                                                color: Brand.lime
                                            }
                                        }
                                    }
                                }
                            }
                            TextEdit {
                                width: parent.width
                                text: root.card ? root.card.prompt : ""
                                textFormat: TextEdit.PlainText
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                font: NRType.callout
                                color: Brand.primary
                                selectionColor: Brand.withOpacity(Brand.lime, 0.4)
                            }
                        }
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                spacing: 12
                NRLimeCTA {
                    objectName: "previewUse"
                    Layout.fillWidth: true
                    text: "立即使用"
                    onClicked: root.used(root.card)
                }
                NRPressableButton {
                    objectName: "previewCancel"
                    Layout.fillWidth: true
                    Accessible.name: "取消"
                    implicitHeight: cancelText.implicitHeight + 24
                    onClicked: root.cancelled()
                    contentItem: Item {
                        Text {
                            id: cancelText
                            anchors.centerIn: parent
                            text: "取消"
                            textFormat: Text.PlainText
                            font.pixelSize: NRType.callout.pixelSize
                            font.weight: Font.Medium
                            color: Brand.secondary
                        }
                    }
                }
            }
        }
    }
}
