import QtQuick
import QtQml.Models
import QtQuick.Controls.Basic
import Sorvex

// The detail column's toolbar items: appearance menu, refresh, new generation.
Row {
    id: root
    spacing: 8

    component ToolButtonItem: NRPressableButton {
        id: tool
        property string iconName
        property string help
        implicitWidth: 34
        implicitHeight: 34
        Accessible.name: help
        ToolTip.visible: hovered && help.length > 0
        ToolTip.delay: 600
        ToolTip.text: help
        background: NRGlassCapsule {}
        contentItem: Item {
            NRIcon { anchors.centerIn: parent; name: tool.iconName; size: 15; color: Brand.primary }
        }
    }

    ToolButtonItem {
        id: appearanceButton
        objectName: "appearanceMenuButton"
        iconName: App.commands.appearanceIcon
        help: "外观：跟随系统 / 浅色 / 深色"
        onClicked: appearanceMenu.open()
        Menu {
            id: appearanceMenu
            y: appearanceButton.height + 6
            title: "外观"
            Instantiator {
                model: App.commands.appearances
                onObjectAdded: (index, object) => appearanceMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => appearanceMenu.removeItem(object)
                delegate: MenuItem {
                    required property var modelData
                    text: modelData.title
                    checkable: true
                    checked: App.appState.appearance === modelData.appearance
                    Accessible.name: modelData.title
                    onTriggered: App.commands.setAppearance(modelData.appearance)
                }
            }
        }
    }
    ToolButtonItem {
        objectName: "refreshButton"
        iconName: "arrow.clockwise"
        help: "刷新当前页（⌘R）"
        onClicked: App.commands.refreshSection()
    }
    ToolButtonItem {
        objectName: "newGenerationButton"
        iconName: "square.and.pencil"
        help: "新建生成（⌘N）"
        onClicked: App.commands.newGeneration()
    }
}
