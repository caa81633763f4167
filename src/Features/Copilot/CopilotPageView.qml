import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Sorvex

// The assistant's page: the conversation list (300 points), a hairline, and
// the chat column (at most 720 points, centred in the rest): the guest hint,
// the messages, and the composer, or the read-only banner while a guest-era
// conversation is shown. The conversation menu goes to the window's toolbar.
// Each visit builds a fresh page; the conversations live in the store.
Item {
    id: page
    property CopilotStore store: App.copilotStore
    property AppState appState: App.appState
    property CreateDraft createDraft: App.createDraft
    property GenerationStore genStore: App.genStore
    /// Fixture messages to show instead of the store's (see CopilotPageFixtures).
    property string fixture: CopilotPageFixtures.launchState()
    readonly property alias controller: controller
    readonly property alias messageList: messageList
    /// The conversation menu, which the window draws in its toolbar.
    readonly property Component toolbarItem: Component {
        NRPressableButton {
            id: menuButton
            objectName: "sessionMenuButton"
            implicitWidth: 34
            implicitHeight: 34
            Accessible.name: "会话选项"
            onClicked: sessionMenu.popupBelow(menuButton)
            background: null
            contentItem: Item {
                NRIcon { anchors.centerIn: parent; name: "ellipsis.circle"; size: NRType.iconSize + 4; color: Brand.secondary }
            }
            NRMenu {
                id: sessionMenu
                objectName: "sessionMenu"
                Instantiator {
                    model: controller.menu.menuItems
                    delegate: NRMenuItem {
                        required property var modelData
                        objectName: "sessionMenu-" + modelData.op
                        text: modelData.title
                        icon.name: modelData.icon
                        destructive: modelData.destructive
                        onTriggered: controller.menu.menuAction(modelData.op)
                    }
                    onObjectAdded: (index, object) => sessionMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => sessionMenu.removeItem(object)
                }
            }
        }
    }

    CopilotPageController {
        id: controller
        store: page.store
        appState: page.appState
        createDraft: page.createDraft
        genStore: page.genStore
    }
    Component.onCompleted: {
        const fixture = page.fixture
        if (fixture === "") {
            controller.start()
            return
        }
        CopilotPageFixtures.populate(page.store, fixture)
        if (fixture === "rename")
            controller.menu.menuAction("rename")
        else if (fixture === "delete")
            controller.menu.menuAction("delete")
        else if (fixture === "share")
            controller.share(page.store.messages.count > 2 ? "可以试试这句：清晨的街角咖啡店，木质招牌。" : "")
    }

    AuroraBackground {
        anchors.fill: parent
        spotlight: false
        staticFrame: false
    }

    CopilotSessionsView {
        id: sessions
        objectName: "embeddedSessions"
        width: 300
        height: parent.height
        embedded: true
        store: page.store
        appState: page.appState
    }
    Rectangle {
        id: hairline
        x: sessions.width
        width: 0.5
        height: parent.height
        color: Brand.hairline
    }

    Item {
        id: chatArea
        anchors.left: hairline.right
        anchors.right: parent.right
        height: parent.height

        ColumnLayout {
            id: chatColumn
            objectName: "chatColumn"
            width: Math.min(720, chatArea.width)
            height: parent.height
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 0

            // Guest hint.
            Rectangle {
                objectName: "loginHint"
                Layout.fillWidth: true
                visible: controller.showLoginHint
                implicitHeight: hintRow.implicitHeight + 16
                color: Brand.withOpacity(Brand.primary, 0.06)
                Row {
                    id: hintRow
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "person.crop.circle.badge.exclam"; size: 14; color: Brand.secondary }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "当前是游客身份，登录后我能帮你创建项目、报实时积分"
                        font: NRType.footnote
                        color: Brand.secondary
                    }
                }
            }

            // Messages.
            ListView {
                id: messageList
                objectName: "messageList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 12
                topMargin: 12
                bottomMargin: 12
                model: page.store ? page.store.messages : null
                boundsBehavior: Flickable.StopAtBounds
                // Arrows scroll the text, they do not step through the messages.
                keyNavigationEnabled: false
                // The bar stands for the whole conversation, each row as high
                // as it is (the list's own counts a row it let go as high as
                // those it holds, a short message as high as a long reply).
                CopilotListGeometry {
                    id: geometry
                    list: messageList
                }
                ScrollBar {
                    id: scrollBar
                    objectName: "messageScrollBar"
                    parent: messageList
                    x: messageList.width - width
                    height: messageList.height
                    orientation: Qt.Vertical
                    policy: ScrollBar.AsNeeded
                    hoverEnabled: true
                    active: hovered || pressed || messageList.moving
                    // For a screen reader: where in the conversation the view
                    // stands, in percent of the way down (its value reads
                    // these properties).
                    Accessible.name: "对话滚动条"
                    readonly property int minimumValue: 0
                    readonly property int maximumValue: 100
                    readonly property int value: size >= 1 ? 0 : Math.round(Math.min(1, Math.max(0, position / (1 - size))) * 100)
                    // The bar follows the view; its own moves are the user's.
                    property bool following: false
                    function follow() {
                        following = true
                        size = geometry.size
                        position = geometry.position
                        following = false
                    }
                    Component.onCompleted: follow()
                    Connections {
                        target: geometry
                        function onGeometryChanged() { scrollBar.follow() }
                    }
                    // Dragged, the view follows the handle. Taken to its end,
                    // the list goes to its end and holds it there while the
                    // rows in sight are measured and grow, until the user
                    // moves it.
                    onPositionChanged: {
                        if (!pressed || following)
                            return
                        if (position + size >= 0.9999)
                            messageList.holdTheEnd()
                        else
                            messageList.showPlace(geometry.placeOf(position))
                    }
                    onPressedChanged: {
                        if (pressed)
                            messageList.holdEnd = false
                    }
                }
                // A click into the conversation gives it the keys, which
                // scroll it as in any reader: the arrows by a few lines, Page
                // Up and Down by a screen, Home and End (with Ctrl too) to
                // either end.
                TapHandler { onTapped: messageList.forceActiveFocus(Qt.MouseFocusReason) }
                readonly property real lineStep: 3 * (NRType.callout.pixelSize + 7)
                Keys.onPressed: event => {
                    const screen = Math.max(height - lineStep, lineStep)
                    switch (event.key) {
                    case Qt.Key_Up: scrollBy(-lineStep); break
                    case Qt.Key_Down: scrollBy(lineStep); break
                    case Qt.Key_PageUp: scrollBy(-screen); break
                    case Qt.Key_PageDown: scrollBy(screen); break
                    case Qt.Key_Home: scrollToStart(); break
                    case Qt.Key_End: holdTheEnd(); break
                    default: return
                    }
                    event.accepted = true
                }
                function scrollBy(dy: real) {
                    scrollAnimation.stop()
                    pinned = false
                    holdEnd = false
                    const top = originY - topMargin
                    const bottom = Math.max(top, originY + contentHeight + bottomMargin - height)
                    contentY = Math.max(top, Math.min(bottom, contentY + dy))
                }
                // The view's top at a place of the whole ({row, offset}, see
                // CopilotListGeometry.placeOf).
                function showPlace(place) {
                    scrollAnimation.stop()
                    pinned = false
                    holdEnd = false
                    if (place.row === undefined)
                        return
                    if (place.row < 0) {
                        contentY = originY - topMargin + place.offset
                        return
                    }
                    let item = itemAtIndex(place.row)
                    if (!item) {
                        positionViewAtIndex(place.row, ListView.Beginning)
                        item = itemAtIndex(place.row)
                    }
                    if (item)
                        contentY = item.y + place.offset
                }
                function scrollToStart() {
                    scrollAnimation.stop()
                    pinned = false
                    holdEnd = false
                    // Lays the first rows out, then shows the margin above them too.
                    positionViewAtBeginning()
                    contentY = originY - topMargin
                }
                // The end the user asked for stays in view while the rows
                // near it are measured (their heights were guessed), until
                // the user moves the list.
                property bool holdEnd: false
                function holdTheEnd() {
                    scrollAnimation.stop()
                    holdEnd = true
                    toTheEnd()
                }
                // Lays the last rows out, then shows the margin below them too.
                function toTheEnd() {
                    positionViewAtEnd()
                    contentY = Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
                }
                // A conversation without messages greets and offers starters.
                header: Item {
                    readonly property bool empty: page.store !== null && page.store.messages.count === 0
                    width: messageList.width
                    height: empty ? emptyState.implicitHeight + 12 : 0
                    CopilotEmptyState {
                        id: emptyState
                        objectName: "emptyState"
                        x: 16
                        width: parent.width - 32
                        visible: parent.empty
                        controller: page.controller
                    }
                }
                delegate: MessageRow {
                    id: row
                    required property int index
                    required property var voiceDuration
                    required voiceFileName
                    required voiceTranscript
                    required messageId
                    required role
                    required content
                    required streaming
                    required engineVia
                    required unsent
                    required property int actionCount
                    required property var actions
                    width: messageList.width
                    // The reply's cards, one per action, under the bubble.
                    actionCards: actionCount > 0 ? replyCards : null
                    Component {
                        id: replyCards
                        Item {
                            implicitWidth: 560
                            implicitHeight: cardColumn.implicitHeight
                            Column {
                                id: cardColumn
                                width: parent.width
                                spacing: 8
                                Repeater {
                                    // By count, so that a changed action updates
                                    // its card in place instead of making it anew.
                                    model: row.actionCount
                                    delegate: CopilotActionCard {
                                        required property int index
                                        width: cardColumn.width
                                        card: index < row.actions.length ? row.actions[index] : ({})
                                        genStore: page.genStore
                                        demo: page.appState !== null && page.appState.demoMode
                                        viewport: messageList
                                        onTapped: controller.replies.handleActionOf(row.messageId, index)
                                        onRatioChanged: (prompt, ratio) => controller.replies.ratioChanged(prompt, ratio)
                                        onRepolish: prompt => controller.replies.repolish(prompt)
                                        onGenerate: (prompt, ratio) => controller.replies.generate(prompt, ratio)
                                        onAdjust: (prompt, ratio) => controller.replies.adjustInCreate(prompt, ratio)
                                        onOpenMedia: (kind, location, prompt) => controller.openMedia(kind, location, prompt)
                                    }
                                }
                            }
                        }
                    }
                    // The last message's text changed after its stream: the list stays where it is.
                    onContentChanged: {
                        if (!streaming && index === messageList.count - 1)
                            messageList.pinned = false
                    }
                    canRetry: page.store.canRetryLast && index === messageList.count - 1 && role === "assistant"
                    canTranscribe: voiceDuration !== undefined && voiceDuration !== null
                    canResend: !page.store.sending && !page.store.uploadingAttachments
                    onMenuChosen: op => {
                        switch (op) {
                        case "copy": controller.replies.copyMessage(messageId); break
                        case "share": controller.shareMessage(messageId); break
                        case "retry": controller.replies.retry(); break
                        case "transcribe": page.store.startTranscribeVoiceMessage(messageId, voiceFileName); break
                        case "resend": page.store.startResend(messageId, page.genStore); break
                        case "delete": page.store.deleteUnsent(messageId); break
                        }
                    }
                }
                footer: Item {
                    width: messageList.width
                    height: controller.typingVisible ? dots.height + 12 : 0
                    TypingDots {
                        id: dots
                        objectName: "typingDots"
                        x: 16
                        y: 12
                        visible: controller.typingVisible
                    }
                }

                NumberAnimation {
                    id: scrollAnimation
                    target: messageList
                    property: "contentY"
                    duration: 250
                    easing.type: Easing.OutQuad
                    // Rows that grew meanwhile were not followed.
                    onFinished: Qt.callLater(messageList.repin)
                }
                // The last message's bottom edge at the list's bottom edge
                // (the typing dots below it are never scrolled to).
                function scrollToEnd(animated: bool) {
                    const jump = opening
                    opening = false
                    if (count === 0)
                        return
                    scrollAnimation.stop()
                    const from = contentY
                    pinned = true
                    positionViewAtIndex(count - 1, ListView.End)
                    if (!animated || jump || NRDesign.reduceMotion)
                        return
                    const to = contentY
                    contentY = from
                    scrollAnimation.from = from
                    scrollAnimation.to = to
                    scrollAnimation.start()
                }
                // Once scrolled to its end (a conversation opened, a message
                // sent, a reply streaming) the list stays pinned there when
                // its own size or the rows' heights change (the stop button
                // coming in, rows drawn in over frames), until the user moves
                // it or the last message's text changes after its stream.
                property bool pinned: false
                // A conversation just opened goes to its end at once.
                property bool opening: false
                onMovementStarted: {
                    pinned = false
                    holdEnd = false
                }
                function repin() {
                    if (count === 0 || scrollAnimation.running || (!pinned && !holdEnd))
                        return
                    // Rows above the last one that grew once it was laid out
                    // can push it out of the list's reach: the view goes down
                    // through the rows it holds. Laid out anew at its end, the
                    // list would place every row by its estimate again, each
                    // drawn in anew, and lose the last row again.
                    let held = count - 1
                    let last = itemAtIndex(held)
                    while (!last && held > 0)
                        last = itemAtIndex(--held)
                    if (!last) {
                        positionViewAtIndex(count - 1, ListView.End)
                        return
                    }
                    if (held < count - 1) {
                        contentY = Math.max(contentY, last.y + last.height - height)
                        Qt.callLater(repin)
                        return
                    }
                    if (holdEnd) {
                        if (!atYEnd)
                            toTheEnd()
                        return
                    }
                    // The last row held, the view follows its bottom edge.
                    const end = Math.max(originY - topMargin, last.y + last.height + bottomMargin - height)
                    if (Math.abs(contentY - end) >= 1)
                        contentY = end
                }
                onHeightChanged: Qt.callLater(repin)
                onContentHeightChanged: Qt.callLater(repin)
                Connections {
                    target: controller
                    // After the rows have taken the change in (this runs
                    // before the list's own handling of it).
                    function onScrollToEnd(animated) {
                        Qt.callLater(messageList.scrollToEnd, animated)
                    }
                }
                Connections {
                    target: page.store ? page.store.messages : null
                    // Another conversation: it opens with its last message
                    // at the bottom, however its rows are drawn in.
                    function onModelReset() {
                        messageList.opening = true
                        messageList.holdEnd = false
                        Qt.callLater(messageList.scrollToEnd, false)
                    }
                }
            }

            // Read-only banner, in place of the composer.
            Rectangle {
                objectName: "archiveBanner"
                Layout.fillWidth: true
                visible: controller.showBanner
                implicitHeight: bannerRow.implicitHeight + 24
                color: Brand.withOpacity(Brand.primary, 0.06)
                RowLayout {
                    id: bannerRow
                    x: 16
                    width: parent.width - 32
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    NRIcon { name: "lock.doc"; size: 14; color: Brand.secondary }
                    Text {
                        Layout.fillWidth: true
                        text: "本地历史（未同步）· 只读存档"
                        font: NRType.footnote
                        color: Brand.secondary
                    }
                    AbstractButton {
                        objectName: "bannerNewConversation"
                        Accessible.name: "新对话"
                        implicitWidth: newLabel.implicitWidth
                        implicitHeight: newLabel.implicitHeight
                        onClicked: controller.menu.newConversation()
                        contentItem: Text {
                            id: newLabel
                            text: "新对话"
                            font.pixelSize: NRType.footnote.pixelSize
                            font.weight: Font.DemiBold
                            color: Brand.lime
                        }
                    }
                }
            }

            CopilotComposer {
                id: composer
                objectName: "composer"
                Layout.fillWidth: true
                visible: !controller.showBanner
                controller: controller
                voice: voiceHost
            }
        }

    }

    // Rename alert.
    CopilotRenameDialog {
        id: renameDialog
        objectName: "renameDialog"
        controller: controller
    }

    // Delete confirmation.
    NRConfirmDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: controller.menu.deleteTitle
        message: "会话和它的全部消息都会被删除，不可恢复。"
        confirmTitle: "删除"
        onConfirmed: controller.menu.confirmDelete()
        onClosed: controller.menu.showDeleteCurrent = false
    }
    Connections {
        target: controller.menu
        function onShowDeleteCurrentChanged() {
            if (controller.menu.showDeleteCurrent)
                deleteDialog.open()
        }
    }

    CopilotShareSheet {
        objectName: "shareSheet"
        controller: controller
    }

    PromptPreviewSheet {
        objectName: "promptPreview"
        card: controller.previewCard
        onUsed: card => controller.usePreview(card)
        onCancelled: controller.cancelPreview()
    }

    CopilotMediaPreviewSheet {
        objectName: "mediaSheet"
        preview: controller.mediaPreview
        onDismissed: controller.closeMedia()
    }

    // Voice input ----------------------------------------------------------------
    CopilotVoiceHost {
        id: voiceHost
        objectName: "voiceHost"
        controller: controller
        Component.onCompleted: appear()
        Component.onDestruction: disappear()
    }
    // Over the whole page while a press starts or records; it takes no input,
    // so the hold bar under it keeps its press.
    NRVoiceRecordingOverlay {
        anchors.fill: parent
        flow: voiceHost.flow
        visible: opacity > 0
        opacity: voiceHost.overlayVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: NRDesign.reduceMotion ? 0 : 150; easing.type: Easing.OutQuad } }
    }
    NRVoicePermissionDialog { flow: voiceHost.flow }
}
