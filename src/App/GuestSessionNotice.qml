import QtQuick
import QtQuick.Templates as T
import Sorvex

// The notice about assistant conversations left on this machine from use
// without an account. However it is closed, it is not shown again.
NRDialog {
    id: dialog
    objectName: "guestSessionNotice"
    width: Math.min(420, parent ? parent.width - 40 : 420)
    closePolicy: T.Popup.CloseOnEscape
    title: App.root.guestNoticeTitle
    primaryTitle: App.root.guestNoticeButton
    showSecondary: false

    function sync() {
        if (App.appState.guestSessionNotice > 0 && !dialog.visible)
            dialog.open()
    }
    Component.onCompleted: sync()
    Connections {
        target: App.appState
        function onGuestSessionNoticeChanged() { dialog.sync() }
    }
    onClosed: App.root.dismissGuestNotice()

    contentItem: Text {
        Accessible.role: Accessible.AlertMessage
        Accessible.name: App.root.guestNoticeTitle + "：" + text
        text: App.appState.guestSessionNoticeMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: NRType.footnote
        color: Brand.primary
    }
}
