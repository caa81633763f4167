import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Sorvex

// The main window: the root view, the menu bar and the window-wide shortcuts.
// Commands other than the appearance choice and help work only while someone
// is signed in.
ApplicationWindow {
    id: window
    width: 1320
    height: 860
    minimumWidth: 1180
    minimumHeight: 760 + (menuBar ? menuBar.implicitHeight : 0)
    visible: true
    title: "Sorvex"
    color: Brand.windowBackground

    palette.window: Brand.windowBackground
    palette.windowText: Brand.primary
    palette.base: Brand.windowBackground
    palette.text: Brand.primary
    palette.button: Brand.withOpacity(Brand.primary, 0.08)
    palette.buttonText: Brand.primary
    palette.highlight: Brand.lime
    palette.highlightedText: Brand.acidInk
    palette.light: Brand.glassFill
    palette.mid: Brand.hairline
    palette.dark: Brand.secondary
    palette.toolTipBase: Brand.windowBackground
    palette.toolTipText: Brand.primary

    readonly property bool signedIn: App.commands.enabled
    property SettingsWindow settingsWindow: null

    function openSettings() {
        if (!settingsWindow)
            settingsWindow = settingsComponent.createObject(null, { appState: App.appState })
        settingsWindow.show()
        settingsWindow.requestActivate()
    }

    Component { id: settingsComponent; SettingsWindow {} }

    // Window-wide commands; the menu items show them.
    Action { id: settingsAction; text: "设置…"; shortcut: StandardKey.Preferences; onTriggered: window.openSettings() }
    Action { id: quitAction; text: "退出 Sorvex"; shortcut: StandardKey.Quit; onTriggered: Qt.quit() }
    Action {
        id: newGenerationAction
        text: "新建生成"
        shortcut: "Ctrl+N"
        enabled: window.signedIn
        onTriggered: App.commands.newGeneration()
    }
    Action {
        id: pasteReferenceAction
        text: "粘贴图片为参考图"
        shortcut: "Ctrl+Alt+V"
        enabled: window.signedIn
        onTriggered: App.commands.pasteReferenceImage()
    }
    Action {
        id: refreshAction
        text: "刷新当前页"
        shortcut: "Ctrl+R"
        enabled: window.signedIn
        onTriggered: App.commands.refreshSection()
    }
    Action { id: goHome; text: "首页"; shortcut: "Ctrl+1"; enabled: window.signedIn; onTriggered: App.commands.selectSection(AppSection.Home) }
    Action { id: goCreate; text: "创作"; shortcut: "Ctrl+2"; enabled: window.signedIn; onTriggered: App.commands.selectSection(AppSection.Create) }
    Action { id: goCopilot; text: "阿澜"; shortcut: "Ctrl+3"; enabled: window.signedIn; onTriggered: App.commands.selectSection(AppSection.Copilot) }
    Action { id: goGallery; text: "广场"; shortcut: "Ctrl+4"; enabled: window.signedIn; onTriggered: App.commands.selectSection(AppSection.Gallery) }
    Action { id: goProfile; text: "我的"; shortcut: "Ctrl+5"; enabled: window.signedIn; onTriggered: App.commands.selectSection(AppSection.Profile) }

    component CommandItem: MenuItem {
        id: item
        property string keys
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

    menuBar: MenuBar {
        objectName: "menuBar"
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
            CommandItem { action: settingsAction; keys: "Ctrl+," }
            MenuSeparator {}
            CommandItem { action: quitAction; keys: "Ctrl+Q" }
        }
        Menu {
            title: "文件"
            CommandItem { action: newGenerationAction; keys: "Ctrl+N" }
        }
        Menu {
            title: "编辑"
            CommandItem { action: pasteReferenceAction; keys: "Ctrl+Alt+V" }
        }
        Menu {
            title: "显示"
            CommandItem { action: refreshAction; keys: "Ctrl+R" }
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
            CommandItem { action: goHome; keys: "Ctrl+1" }
            CommandItem { action: goCreate; keys: "Ctrl+2" }
            CommandItem { action: goCopilot; keys: "Ctrl+3" }
            CommandItem { action: goGallery; keys: "Ctrl+4" }
            CommandItem { action: goProfile; keys: "Ctrl+5" }
        }
        Menu {
            title: "帮助"
            CommandItem { text: App.commands.helpTitle; onTriggered: App.commands.openHelp() }
        }
    }

    RootView {
        anchors.fill: parent
    }

    Component.onCompleted: {
        x = Screen.virtualX + (Screen.width - width) / 2
        y = Screen.virtualY + (Screen.height - height) / 2
        App.windowContentShown()
    }
}
