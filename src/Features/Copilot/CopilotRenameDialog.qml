import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// "重命名会话": the title field and "保存" / "取消". Either closes it; the
// store trims and refuses an empty title.
NRDialog {
    id: root
    required property CopilotPageController controller
    title: "重命名会话"
    primaryTitle: "保存"
    primaryObjectName: "renameSave"
    destructive: false
    // Saving closes it through the controller.
    primaryCloses: false
    visible: controller.menu.showRename
    onClosed: controller.menu.showRename = false
    onOpened: field.forceActiveFocus()
    onPrimaryClicked: root.controller.menu.saveRename()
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
        background: NRFormField { focused: field.activeFocus }
        FieldPaste.rule: FieldRules.line
    }
}
