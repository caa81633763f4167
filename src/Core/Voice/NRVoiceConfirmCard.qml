import QtQuick
import QtQuick.Layouts
import Sorvex

// The card of a finished recording waiting for the user's decision.
Item {
    id: root
    property var result: ({ fileName: "", duration: 0, transcript: "" })
    property bool allowVoiceSend: true
    property string textActionTitle: "使用文字"
    signal sendVoice()
    signal useText()
    signal cancel()
    readonly property bool hasWords: NRVoiceLook.hasWords(result.transcript)

    objectName: "nrVoiceConfirmCard"
    implicitWidth: 340
    implicitHeight: column.implicitHeight + 32

    NRShadow { anchors.fill: parent; radius: 20; color: Qt.rgba(0, 0, 0, 0.18); blur: 24; offsetY: 8 }
    NRGlassCard { anchors.fill: parent; radius: 20 }
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        RowLayout {
            spacing: 8
            NRIcon { name: "waveform"; size: 14; color: Brand.lime }
            Text {
                text: "语音 " + NRVoiceLook.durationText(root.result.duration)
                textFormat: Text.PlainText
                font.pixelSize: NRType.footnote.pixelSize
                font.weight: Font.DemiBold
                color: Brand.primary
            }
            Item { Layout.fillWidth: true }
        }
        Text {
            Layout.fillWidth: true
            objectName: "nrVoiceConfirmText"
            text: NRVoiceLook.confirmText(root.result.transcript, root.allowVoiceSend)
            textFormat: Text.PlainText
            color: root.hasWords ? Brand.primary : Brand.secondary
            font.pixelSize: NRType.callout.pixelSize
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize + 7
            maximumLineCount: 3
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        RowLayout {
            spacing: 8
            NRPressableButton {
                objectName: "nrVoiceSendVoice"
                visible: root.allowVoiceSend
                Accessible.name: "发送语音消息"
                implicitHeight: 36
                implicitWidth: sendRow.implicitWidth + 24
                onClicked: root.sendVoice()
                background: Rectangle { radius: height / 2; color: Brand.lime }
                contentItem: Row {
                    id: sendRow
                    spacing: 4
                    anchors.centerIn: parent
                    NRIcon { name: "paperplane.fill"; size: NRType.smallIconSize; color: Brand.acidInk; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "发送语音"
                        textFormat: Text.PlainText
                        font.pixelSize: NRType.footnote.pixelSize
                        font.weight: Font.DemiBold
                        color: Brand.acidInk
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            NRPressableButton {
                objectName: "nrVoiceUseText"
                enabled: root.hasWords
                opacity: root.hasWords ? 1 : 0.5
                Accessible.name: root.textActionTitle
                implicitHeight: 36
                implicitWidth: useLabel.implicitWidth + 24
                onClicked: root.useText()
                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(Brand.primary.r, Brand.primary.g, Brand.primary.b, 0.06)
                    border.color: Brand.hairline
                    border.width: 1
                }
                contentItem: Text {
                    id: useLabel
                    text: root.textActionTitle
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: NRType.footnote.pixelSize
                    font.weight: Font.Medium
                    color: Brand.primary
                }
            }
            Item { Layout.fillWidth: true }
            NRPressableButton {
                objectName: "nrVoiceCancel"
                Accessible.name: "取消"
                implicitHeight: 36
                implicitWidth: cancelLabel.implicitWidth + 16
                onClicked: root.cancel()
                contentItem: Text {
                    id: cancelLabel
                    text: "取消"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: NRType.footnote.pixelSize
                    color: Brand.secondary
                }
            }
        }
    }
}
