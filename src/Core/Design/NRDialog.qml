import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Sorvex

// The kit's dialog: the sheet's surface over the kit's dim, the title (and
// `message` under it), the content, and at its foot the secondary button and
// the primary capsule, lime (red when `destructive`). The secondary button
// closes the dialog and emits `secondaryClicked`; the primary one emits
// `primaryClicked`, after closing it when `primaryCloses`.
//
//     NRDialog {
//         title: "新建密钥"
//         primaryTitle: "创建"
//         primaryCloses: false
//         onPrimaryClicked: keys.create()
//         contentItem: TextField { … }
//     }
T.Dialog {
    id: root
    property string message
    property string primaryTitle: "确定"
    property string secondaryTitle: "取消"
    property bool destructive: false
    property bool showPrimary: true
    property bool showSecondary: true
    property bool primaryEnabled: true
    property bool primaryCloses: true
    // The buttons' names for the window tests.
    property string primaryObjectName: "confirmButton"
    property string secondaryObjectName: "cancelButton"
    signal primaryClicked()
    signal secondaryClicked()

    component DialogButton: NRPressableButton {
        id: button
        required property color fill
        required property color ink
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitWidth: caption.implicitWidth + 32
        implicitHeight: 40
        Accessible.name: text
        background: Rectangle { radius: height / 2; antialiasing: true; color: button.fill }
        contentItem: Item {
            Text {
                id: caption
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 16)
                elide: Text.ElideRight
                text: button.text
                textFormat: Text.PlainText
                font: NRType.headline
                color: button.ink
            }
        }
        containmentMask: NRCapsuleMask { width: button.width; height: button.height }
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    width: Math.min(360, parent ? parent.width - 40 : 360)
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding + implicitHeaderHeight + implicitFooterHeight)
    leftPadding: 20
    rightPadding: 20
    topPadding: 8
    bottomPadding: 20

    T.Overlay.modal: Rectangle { color: Brand.scrim }
    T.Overlay.modeless: Item { }

    background: Rectangle {
        radius: 18
        antialiasing: true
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
            visible: root.title !== ""
            text: root.title
            textFormat: Text.PlainText
            font: NRType.headline
            color: Brand.primary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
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
    contentItem: Item { }
    footer: Item {
        implicitWidth: buttons.implicitWidth + 40
        implicitHeight: buttons.implicitHeight + 20
        RowLayout {
            id: buttons
            x: 20
            width: parent.width - 40
            spacing: 10
            DialogButton {
                objectName: root.secondaryObjectName
                visible: root.showSecondary
                text: root.secondaryTitle
                fill: Brand.withOpacity(Brand.primary, 0.08)
                ink: Brand.primary
                onClicked: {
                    root.close()
                    root.secondaryClicked()
                }
            }
            DialogButton {
                objectName: root.primaryObjectName
                visible: root.showPrimary
                enabled: root.primaryEnabled
                text: root.primaryTitle
                fill: !enabled ? Brand.withOpacity(Brand.primary, 0.15) : root.destructive ? Brand.danger : Brand.lime
                ink: !enabled ? Brand.disabledInk : root.destructive ? "white" : Brand.acidInk
                onClicked: {
                    if (root.primaryCloses)
                        root.close()
                    root.primaryClicked()
                }
            }
        }
    }
}
