import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The window's menu bar. Its items show the window's actions (see Main.qml),
// each with the shortcut of its action as this platform writes it.
MenuBar {
    id: root
    objectName: "menuBar"
    required property var window
    // The slot in the window keeps this height before the bar is made.
    implicitHeight: 30

    component CommandItem: MenuItem {
        id: item
        // The shortcut as this platform writes it, taken from the action.
        readonly property string keys: keyText.nativeText
        Shortcut { id: keyText; sequence: item.action ? item.action.shortcut : ""; enabled: false }
        Accessible.name: text
        contentItem: Item {
            implicitWidth: label.implicitWidth + keys.implicitWidth + 40
            implicitHeight: label.implicitHeight
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: item.checkable ? 20 : 0
                text: item.text
                font: item.font
                color: item.enabled ? Brand.primary : Brand.secondary
            }
            Text {
                id: keys
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: item.keys
                font.pixelSize: NRType.footnote.pixelSize
                color: Brand.secondary
            }
        }
    }

    background: Rectangle {
        implicitHeight: 28
        color: Brand.windowBackground
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 0.5; color: Brand.hairline }
    }
    delegate: MenuBarItem {
        id: menuBarItem
        Accessible.name: text
        contentItem: Text {
            text: menuBarItem.text
            font: menuBarItem.font
            color: Brand.primary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: menuBarItem.highlighted ? Brand.withOpacity(Brand.primary, 0.08) : "transparent"
        }
    }
    Menu {
        title: "Sorvex"
        CommandItem { action: root.window.settingsAction }
        MenuSeparator {}
        CommandItem { action: root.window.quitAction }
    }
    Menu {
        title: "文件"
        CommandItem { action: root.window.newGenerationAction }
    }
    Menu {
        title: "编辑"
        CommandItem { action: root.window.pasteReferenceAction }
    }
    Menu {
        title: "显示"
        CommandItem { action: root.window.refreshAction }
        MenuSeparator {}
        Menu {
            title: "外观"
            CommandItem {
                text: "跟随系统"
                checkable: true
                checked: App.appState.appearance === AppAppearance.System
                onTriggered: App.commands.setAppearance(AppAppearance.System)
            }
            CommandItem {
                text: "浅色"
                checkable: true
                checked: App.appState.appearance === AppAppearance.Light
                onTriggered: App.commands.setAppearance(AppAppearance.Light)
            }
            CommandItem {
                text: "深色"
                checkable: true
                checked: App.appState.appearance === AppAppearance.Dark
                onTriggered: App.commands.setAppearance(AppAppearance.Dark)
            }
        }
    }
    Menu {
        title: "前往"
        CommandItem { action: root.window.goHome }
        CommandItem { action: root.window.goCreate }
        CommandItem { action: root.window.goCopilot }
        CommandItem { action: root.window.goGallery }
        CommandItem { action: root.window.goProfile }
    }
    Menu {
        title: "帮助"
        CommandItem { text: App.commands.helpTitle; onTriggered: App.commands.openHelp() }
    }
}
