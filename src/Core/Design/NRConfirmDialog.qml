import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Sorvex

// A modal question with a cancel button and one confirming button (in the
// danger colour when `destructive`; left out when not `showConfirm`). Either
// button closes it; the confirming one then emits `confirmed`.
Dialog {
    id: root
    property string message
    property string confirmTitle: "确定"
    property bool destructive: true
    property bool showConfirm: true
    signal confirmed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 20
    topPadding: 8
    width: Math.min(360, parent ? parent.width - 40 : 360)
    background: Rectangle {
        radius: 14
        color: Brand.windowBackground
        border.width: 0.5
        border.color: Brand.hairline
    }
    // Title and message both sit in the header, wrapped at the dialog's own
    // width: a wrapped text in the content would size the dialog from itself.
    header: Column {
        padding: 20
        bottomPadding: 4
        spacing: 8
        Text {
            width: root.width - 40
            text: root.title
            textFormat: Text.PlainText
            font: NRType.headline
            color: Brand.primary
            wrapMode: Text.Wrap
        }
        Text {
            width: root.width - 40
            visible: root.message !== ""
            text: root.message
            textFormat: Text.PlainText
            font: NRType.footnote
            color: Brand.secondary
            wrapMode: Text.Wrap
        }
    }
    contentItem: Item {}
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "cancelButton"
            text: "取消"
            flat: true
            Accessible.name: text
            // A flat button draws its text in the window-text colour.
            palette.windowText: Brand.primary
            palette.buttonText: Brand.primary
            onClicked: root.close()
        }
        Button {
            objectName: "confirmButton"
            visible: root.showConfirm
            text: root.confirmTitle
            flat: true
            Accessible.name: text
            palette.windowText: root.destructive ? Brand.danger : Brand.lime
            palette.buttonText: root.destructive ? Brand.danger : Brand.lime
            onClicked: {
                root.close()
                root.confirmed()
            }
        }
        Item { implicitWidth: 12 }
    }
}
