import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvex

// A small alert of the fold pages: a title, a message and two buttons. The
// first button acts (lime, or red when destructive); the second only closes.
// Any way of closing it emits `dismissed`.
Popup {
    id: root
    property string title
    property string message
    property string actionTitle
    property bool destructive: false
    property string cancelTitle
    signal accepted()
    signal dismissed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    width: 340
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onClosed: root.dismissed()
    T.Overlay.modal: Rectangle { color: Brand.scrim }
    background: Rectangle { radius: 18; color: Brand.windowBackground; border.width: 0.5; border.color: Brand.hairline }

    contentItem: ColumnLayout {
        spacing: 12
        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            font: NRType.headline
            color: Brand.primary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: root.message
            textFormat: Text.PlainText
            font: NRType.footnote
            color: Brand.secondary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            NRPressableButton {
                objectName: "alertAction"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 46
                Accessible.name: root.actionTitle
                onClicked: {
                    root.accepted()
                    root.close()
                }
                background: Rectangle {
                    radius: height / 2
                    color: root.destructive ? Brand.danger : Brand.lime
                }
                contentItem: Item {
                    Text {
                        anchors.centerIn: parent
                        text: root.actionTitle
                        font: NRType.headline
                        color: root.destructive ? "white" : Brand.acidInk
                    }
                }
            }
            NRPressableButton {
                objectName: "alertCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 46
                Accessible.name: root.cancelTitle
                onClicked: root.close()
                background: Rectangle { radius: height / 2; color: Brand.withOpacity(Brand.primary, 0.08) }
                contentItem: Item {
                    Text { anchors.centerIn: parent; text: root.cancelTitle; font: NRType.headline; color: Brand.primary }
                }
            }
        }
    }
}
