import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// Under the model field: fetch the endpoint's models, or pick one of them.
RowLayout {
    id: root
    required property ByokSettingsCard card
    required property ByokSettingsStore store
    readonly property int state: store.modelsState

    spacing: 8

    ByokCapsuleButton {
        objectName: "byokFetchModelsButton"
        visible: root.state === ByokSettingsStore.ModelsState.Idle || root.state === ByokSettingsStore.ModelsState.Failed
        iconName: "arrow.down.doc"
        label: "获取模型列表"
        minHeight: 32
        Accessible.name: "获取模型列表"
        enabled: root.store.canFetchModels
        onClicked: root.card.fetchModels()
    }
    RowLayout {
        visible: root.state === ByokSettingsStore.ModelsState.Loading
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        spacing: 8
        BusyIndicator { implicitWidth: 14; implicitHeight: 14; running: parent.visible }
        Text { text: "正在获取模型列表…"; font: NRType.footnote; color: Brand.secondary }
    }
    ByokCapsuleButton {
        id: menuButton
        objectName: "byokModelMenuButton"
        visible: root.state === ByokSettingsStore.ModelsState.Loaded
        iconName: "list.bullet"
        label: root.card.modelMenuTitle
        minHeight: 32
        Accessible.name: "选择模型"
        onClicked: modelMenu.popup(menuButton, 0, menuButton.height + 4)
        NRMenu {
            id: modelMenu
            Instantiator {
                model: root.store.models
                delegate: NRMenuItem {
                    required property string modelData
                    text: modelData
                    checkable: true
                    checked: modelData === root.store.model
                    onTriggered: root.card.chooseModel(modelData)
                }
                onObjectAdded: (index, object) => modelMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => modelMenu.removeItem(object)
            }
        }
    }
    Text {
        visible: root.state === ByokSettingsStore.ModelsState.Failed
        Layout.fillWidth: true
        text: root.store.modelsError
        textFormat: Text.PlainText
        font: NRType.footnote
        color: Brand.danger
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }
    Item { Layout.fillWidth: true }
}
