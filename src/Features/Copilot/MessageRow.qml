import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// One message of the conversation: a quiet notice card for the system, a lime
// bubble on the right for the user, a neutral bubble on the left for the
// assistant (a caret while it streams, the tools line under it). The row keeps
// no state and acts on nothing: the context menu reports what was chosen.
// User and system texts are plain text; replies go through the escaped
// Markdown subset of MarkdownBubbleText. A long message, or one of many
// characters never drawn before, shows its beginning
// (CopilotRowKit.shownMessage) with a note of the rest under it: drawing all
// of it would stall the window.
Item {
    id: row
    property string messageId
    property string role
    property string content
    property bool streaming: false
    property var engineVia: null
    property bool canRetry: false
    property bool canTranscribe: false
    /// The voice clip of a user's voice message (empty: none) and its stored text.
    property string voiceFileName: ""
    property var voiceDuration: null
    property var voiceTranscript: null
    readonly property bool hasVoice: voiceFileName !== ""
    /// The reply's action cards go here (one per action) when they exist.
    property Component actionCards: null
    /// The service never took this message: a user's message says so under
    /// its bubble, with "重试" and "删除" (`canResend`: a send would go now).
    property bool unsent: false
    property bool canResend: true
    readonly property bool showsUnsentBar: unsent && layout === "user"

    /// "copy", "transcribe", "retry" or "share"; "resend" and "delete" from
    /// the bar of a message the service never took.
    signal menuChosen(string op)

    readonly property string layout: CopilotRowKit.layoutOf(role)
    /// {text, note}: what the bubble shows of the message, and of the rest.
    readonly property var shown: CopilotRowKit.shownMessage(content, role)
    readonly property bool showsCursor: layout === "assistant" && streaming && content !== ""
    readonly property bool byok: CopilotRowKit.showsEngineLabel(engineVia)
    readonly property real columnWidth: Math.min(560, width - 32 - 56)

    implicitHeight: layout === "system" ? systemCard.height : chatColumn.height

    // System card -----------------------------------------------------------
    Rectangle {
        id: systemCard
        objectName: "systemCard"
        visible: row.layout === "system"
        x: 16
        width: Math.min(560, row.width - 32)
        height: visible ? systemLine.implicitHeight + 16 : 0
        radius: 12
        color: Brand.withOpacity(Brand.primary, 0.05)
        Row {
            id: systemLine
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            NRIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "doc.text.magnifyingglass"
                size: 13
                color: Brand.secondary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: systemCard.width - 24 - 21
                // A hidden text is laid out all the same: a reply stays out.
                text: row.layout === "system" ? row.shown.text : ""
                textFormat: Text.PlainText
                font: NRType.footnote
                color: Brand.secondary
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }
    }

    // Chat row ---------------------------------------------------------------
    Column {
        id: chatColumn
        visible: row.layout !== "system"
        readonly property bool mine: row.layout === "user"
        x: mine ? row.width - 16 - width : 16
        width: Math.max(bubble.visible ? bubble.width : 0, voiceBubble.visible ? voiceBubble.width : 0, cards.width,
                        unsentBar.visible ? unsentBar.implicitWidth : 0)
        height: visible ? implicitHeight : 0
        spacing: 8

        NRVoiceBubble {
            id: voiceBubble
            visible: row.hasVoice
            anchors.right: parent.right
            fileName: row.voiceFileName
            duration: typeof row.voiceDuration === "number" ? row.voiceDuration : 0
            transcript: row.hasVoice ? CopilotRowKit.shownText(CopilotVoiceRows.transcriptOf(row.content, row.voiceTranscript)) : ""
        }
        Item {
            id: bubble
            visible: !row.hasVoice
            objectName: chatColumn.mine ? "userBubble" : "assistantBubble"
            anchors.right: chatColumn.mine ? parent.right : undefined
            width: Math.max(textLine.width + 28, hiddenNote.visible ? Math.min(hiddenNote.implicitWidth + 28, row.columnWidth) : 0,
                            tools.visible ? tools.implicitWidth : 0)
            height: bubbleBody.height + (tools.visible ? tools.height + 2 : 0)
            Accessible.role: Accessible.StaticText
            // A long reply is named by its beginning: a screen reader's every
            // query would fetch the whole text otherwise.
            Accessible.name: CopilotRowKit.accessibleText(row.content)

            Item {
                id: bubbleBody
                width: parent.width
                height: textLine.height + 24 + (hiddenNote.visible ? hiddenNote.height + 6 : 0)
                CopilotBubbleShape {
                    anchors.fill: parent
                    color: chatColumn.mine ? Brand.lime : Brand.withOpacity(Brand.primary, 0.08)
                    topLeft: chatColumn.mine ? 18 : 6
                    bottomRight: chatColumn.mine ? 6 : 18
                }
                Row {
                    id: textLine
                    x: 14
                    y: 12
                    spacing: 2
                    Text {
                        id: body
                        objectName: "messageText"
                        visible: chatColumn.mine
                        width: Math.min(implicitWidth, row.columnWidth - 28 - (row.showsCursor ? cursor.implicitWidth + 2 : 0))
                        text: chatColumn.mine ? row.shown.text : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: NRType.callout
                        lineHeightMode: Text.FixedHeight
                        lineHeight: NRType.callout.pixelSize + 7
                        color: chatColumn.mine ? Brand.acidInk : Brand.primary
                    }
                    // Replies are drawn through their Markdown subset.
                    MarkdownBubbleText {
                        id: reply
                        objectName: "replyText"
                        visible: !chatColumn.mine
                        // The cursor's room is kept after the reply ends: a
                        // width that changed then would lay out every block of
                        // a long reply again in one frame.
                        width: Math.min(naturalWidth, row.columnWidth - 28 - cursor.implicitWidth - 2)
                        text: chatColumn.mine ? "" : row.shown.text
                    }
                    StreamCursor {
                        id: cursor
                        objectName: "streamCursor"
                        anchors.bottom: chatColumn.mine ? body.bottom : reply.bottom
                        visible: row.showsCursor
                    }
                }
                // What the bubble does not show, and where to get it.
                Text {
                    id: hiddenNote
                    objectName: "hiddenMessageNote"
                    visible: row.shown.note !== ""
                    x: 14
                    y: textLine.y + textLine.height + 6
                    width: parent.width - 28
                    text: row.shown.note
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: NRType.footnote
                    color: Brand.withOpacity(chatColumn.mine ? Brand.acidInk : Brand.primary, 0.7)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: menu.popup()
                    onPressAndHold: menu.popup()
                }
            }
            // The tools line: the read-aloud button comes here with voice.
            Row {
                id: tools
                objectName: "toolsLine"
                visible: !chatColumn.mine
                y: bubbleBody.height + 2
                anchors.right: parent.right
                spacing: 8
                NRSpeakButton {
                    anchors.verticalCenter: parent.verticalCenter
                    messageID: row.messageId
                    replyText: row.content
                    streaming: row.streaming
                }
                Text {
                    id: engineLabel
                    visible: row.byok
                    rightPadding: 4
                    text: "由你的自配模型驱动"
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: Brand.secondary
                    Accessible.name: "本条回复由你的自配模型驱动"
                }
            }
        }
        // Not sent: why nothing answers, and what can be done with it.
        Row {
            id: unsentBar
            objectName: "unsentBar"
            visible: row.showsUnsentBar
            anchors.right: parent.right
            height: visible ? implicitHeight : 0
            spacing: 8
            NRIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.circle.fill"
                size: 13
                color: Brand.danger
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "未发送"
                textFormat: Text.PlainText
                font: NRType.footnote
                color: Brand.danger
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            NRRetryButton {
                objectName: "unsentResend"
                anchors.verticalCenter: parent.verticalCenter
                enabled: row.canResend
                opacity: enabled ? 1 : 0.5
                onClicked: row.menuChosen("resend")
            }
            NRPressableButton {
                objectName: "unsentDelete"
                anchors.verticalCenter: parent.verticalCenter
                enabled: row.canResend
                opacity: enabled ? 1 : 0.5
                implicitWidth: deleteLabel.implicitWidth + 24
                implicitHeight: 32
                Accessible.name: "删除"
                background: Rectangle {
                    radius: height / 2
                    color: "transparent"
                    border.width: 1
                    border.color: Brand.hairline
                }
                contentItem: Item {
                    Text {
                        id: deleteLabel
                        anchors.centerIn: parent
                        text: "删除"
                        textFormat: Text.PlainText
                        font: NRType.withWeight(NRType.footnote, Font.DemiBold)
                        color: Brand.primary
                    }
                }
                onClicked: row.menuChosen("delete")
            }
        }
        Loader {
            id: cards
            anchors.right: chatColumn.mine ? parent.right : undefined
            active: row.actionCards !== null
            sourceComponent: row.actionCards
            width: item ? Math.min(item.implicitWidth, row.columnWidth) : 0
            height: item ? item.implicitHeight : 0
        }
    }

    NRMenu {
        id: menu
        objectName: "messageMenu"
        Instantiator {
            model: CopilotRowKit.menuEntries(row.canRetry, row.canTranscribe)
            delegate: NRMenuItem {
                required property var modelData
                objectName: "rowMenu-" + modelData.op
                text: modelData.title
                icon.name: modelData.icon
                onTriggered: row.menuChosen(modelData.op)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
