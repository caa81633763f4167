import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Sorvex

// The notice about assistant conversations left on this machine from use
// without an account. However it is closed, it is not shown again.
Dialog {
    id: dialog
    objectName: "guestSessionNotice"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 420
    padding: 20
    closePolicy: Popup.CloseOnEscape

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

    background: Rectangle {
        radius: 16
        color: Brand.windowBackground
        border.width: 0.5
        border.color: Brand.hairline
    }
    header: Text {
        leftPadding: 20; rightPadding: 20; topPadding: 20
        text: App.root.guestNoticeTitle
        font: NRType.headline
        color: Brand.primary
    }
    contentItem: Text {
        Accessible.role: Accessible.AlertMessage
        Accessible.name: App.root.guestNoticeTitle + "：" + text
        text: App.appState.guestSessionNoticeMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: NRType.footnote
        color: Brand.primary
    }
    footer: Item {
        implicitHeight: okButton.implicitHeight + 32
        NRLimeCTA {
            id: okButton
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.top: parent.top
            text: App.root.guestNoticeButton
            onClicked: dialog.close()
        }
    }
}
