import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvex

// "积分不足": the service's message, with the way to recharge, over the
// submit flow of the image or the video page.
Popup {
    id: root
    required property CreateSubmitFeedback feedback
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    width: 340
    padding: 20
    visible: feedback.insufficientCreditsOpen
    closePolicy: Popup.CloseOnEscape
    onClosed: feedback.dismissInsufficientCredits()
    Overlay.modal: Rectangle { color: Brand.scrim }
    background: Rectangle { radius: 18; color: Brand.windowBackground; border.width: 0.5; border.color: Brand.hairline }

    contentItem: ColumnLayout {
        spacing: 12
        Text {
            Layout.fillWidth: true
            text: "积分不足"
            font: NRType.headline
            color: Brand.primary
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: root.feedback.insufficientCreditsText
            textFormat: Text.PlainText
            font: NRType.footnote
            color: Brand.secondary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            // Equal halves: the buttons' own widths differ and would squeeze one out.
            NRLimeCTA {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "去充值"
                onClicked: root.feedback.goRecharge()
            }
            NRPressableButton {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 46
                Accessible.name: "知道了"
                onClicked: root.close()
                background: Rectangle { radius: height / 2; color: Brand.withOpacity(Brand.primary, 0.08) }
                contentItem: Item {
                    Text { anchors.centerIn: parent; text: "知道了"; font: NRType.headline; color: Brand.primary }
                }
            }
        }
    }
}
