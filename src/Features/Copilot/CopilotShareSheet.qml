import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// "分享消息": the message's text, selectable, and "分享消息文本", which copies
// it or saves it as a text file. A long text shows its beginning, what can be
// drawn at once, with a note of the rest; the whole text is copied and saved.
NRSheet {
    id: root
    required property CopilotPageController controller
    title: "分享消息"
    buttonTitle: "关闭"
    minimumWidth: 480
    idealWidth: 560
    minimumHeight: 380
    idealHeight: 560
    freshEachOpen: true
    visible: controller.shareOpen
    onDismissed: controller.closeShare()

    Item {
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 20
            NRGlassCard {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(shared.implicitHeight + 32, 320)
                radius: 20
                Flickable {
                    anchors.fill: parent
                    anchors.margins: 16
                    contentHeight: shared.implicitHeight
                    clip: true
                    TextEdit {
                        id: shared
                        objectName: "shareText"
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: root.controller.shareShownText
                        font: NRType.callout
                        color: Brand.primary
                        selectionColor: Brand.withOpacity(Brand.lime, 0.45)
                        selectedTextColor: Brand.primary
                        // A selection that reaches the end of the shown part
                        // takes the rest of the text with it (select-all: the
                        // whole text), as "复制文本" does.
                        Keys.onPressed: event => {
                            if (!event.matches(StandardKey.Copy))
                                return
                            event.accepted = true
                            root.controller.copyShareSelection(selectionStart, selectionEnd)
                        }
                    }
                }
            }
            Text {
                objectName: "shareHiddenNote"
                Layout.fillWidth: true
                Layout.topMargin: -12
                Layout.leftMargin: 4
                visible: root.controller.shareNote !== ""
                text: root.controller.shareNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: NRType.footnote
                color: Brand.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            NRLimeCTA {
                id: shareButton
                objectName: "shareTextButton"
                Layout.fillWidth: true
                text: "分享消息文本"
                onClicked: shareMenu.popup(shareButton, 0, shareButton.height)
                NRMenu {
                    id: shareMenu
                    NRMenuItem { text: "复制文本"; icon.name: "doc.on.doc"; onTriggered: root.controller.copyShareText() }
                    NRMenuItem {
                        text: "存储为文本文件…"
                        icon.name: "square.and.arrow.down"
                        onTriggered: root.controller.saveShareText()
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
