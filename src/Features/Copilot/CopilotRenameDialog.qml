import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Sorvex

// "重命名会话": the title field and "保存" / "取消". Either closes it; the
// store trims and refuses an empty title.
Dialog {
    id: root
    required property CopilotPageController controller
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 20
    topPadding: 8
    width: Math.min(360, parent ? parent.width - 40 : 360)
    visible: controller.menu.showRename
    onClosed: controller.menu.showRename = false
    onOpened: field.forceActiveFocus()
    background: Rectangle {
        radius: 14
        color: Brand.windowBackground
        border.width: 0.5
        border.color: Brand.hairline
    }
    header: Text {
        padding: 20
        bottomPadding: 4
        text: "重命名会话"
        font: NRType.headline
        color: Brand.primary
    }
    contentItem: TextField {
        id: field
        objectName: "renameField"
        placeholderText: "会话标题"
        Accessible.name: "会话标题"
        text: root.controller.menu.renameText
        onTextEdited: root.controller.menu.renameText = text
        onAccepted: root.controller.menu.saveRename()
        font: NRType.callout
        color: Brand.primary
        placeholderTextColor: Brand.secondary
        background: Rectangle {
            radius: 8
            color: Brand.withOpacity(Brand.primary, 0.06)
            border.width: 0.5
            border.color: Brand.hairline
        }
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            text: "取消"
            flat: true
            Accessible.name: text
            palette.windowText: Brand.primary
            palette.buttonText: Brand.primary
            onClicked: root.controller.menu.showRename = false
        }
        Button {
            objectName: "renameSave"
            text: "保存"
            flat: true
            Accessible.name: text
            palette.windowText: Brand.lime
            palette.buttonText: Brand.lime
            onClicked: root.controller.menu.saveRename()
        }
        Item { implicitWidth: 12 }
    }
}
