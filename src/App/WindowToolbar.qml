import QtQuick
import QtQml.Models
import QtQuick.Controls.Basic
import Sorvex

// The detail column's toolbar items: appearance menu, refresh, new generation.
// The help texts name the shortcuts of the window's actions as this platform
// writes them.
Row {
    id: root
    spacing: 8

    readonly property var hostWindow: Window.window
    function withKeys(title: string, keys: string): string {
        return keys.length > 0 ? title + "（" + keys + "）" : title
    }
    Shortcut {
        id: refreshKeys
        enabled: false
        sequence: root.hostWindow && root.hostWindow.refreshAction ? root.hostWindow.refreshAction.shortcut : ""
    }
    Shortcut {
        id: newGenerationKeys
        enabled: false
        sequence: root.hostWindow && root.hostWindow.newGenerationAction ? root.hostWindow.newGenerationAction.shortcut : ""
    }

    component ToolButtonItem: NRPressableButton {
        id: tool
        property string iconName
        property string help
        /// A menu opened from the button hides the tip while it is open.
        property bool menuOpen: false
        implicitWidth: 34
        implicitHeight: 34
        Accessible.name: help
        background: NRGlassCapsule {}
        contentItem: Item {
            NRIcon { anchors.centerIn: parent; name: tool.iconName; size: 15; color: Brand.primary }
        }
        NRToolTip { visible: tool.hovered && tool.help.length > 0 && !tool.menuOpen; text: tool.help }
    }

    ToolButtonItem {
        id: appearanceButton
        objectName: "appearanceMenuButton"
        iconName: App.commands.appearanceIcon
        help: "外观：跟随系统 / 浅色 / 深色"
        menuOpen: appearanceMenu.visible
        onClicked: appearanceMenu.popupBelow(appearanceButton)
        NRMenu {
            id: appearanceMenu
            objectName: "appearanceMenu"
            title: "外观"
            Instantiator {
                model: App.commands.appearances
                onObjectAdded: (index, object) => appearanceMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => appearanceMenu.removeItem(object)
                delegate: NRMenuItem {
                    required property var modelData
                    text: modelData.title
                    checkable: true
                    checked: App.appState.appearance === modelData.appearance
                    onTriggered: App.commands.setAppearance(modelData.appearance)
                }
            }
        }
    }
    ToolButtonItem {
        objectName: "refreshButton"
        iconName: "arrow.clockwise"
        help: root.withKeys("刷新当前页", refreshKeys.nativeText)
        onClicked: App.commands.refreshSection()
    }
    ToolButtonItem {
        objectName: "newGenerationButton"
        iconName: "square.and.pencil"
        help: root.withKeys("新建生成", newGenerationKeys.nativeText)
        onClicked: App.commands.newGeneration()
    }
}
