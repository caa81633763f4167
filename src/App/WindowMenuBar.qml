import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The window's menu bar. Its items show the window's actions (see Main.qml),
// each with the shortcut of its action as this platform writes it.
MenuBar {
    id: root
    objectName: "menuBar"
    // Read as the bar that holds the menus, rather than left out of the tree.
    Accessible.role: Accessible.MenuBar
    required property var window
    // The slot in the window keeps this height before the bar is made.
    implicitHeight: 30

    // The entries of a LazyMenu, in order: items, separators and menus.
    component MenuEntries: QtObject {
        default property list<QtObject> entries
    }

    // A row of the kit's menu with the shortcut of its action as this
    // platform writes it. The kit draws its marks from our icon set rather
    // than the style's pictures: the first picture decoded loads every image
    // format plugin, and the sign-in screen, which shows this bar, decodes none.
    component CommandItem: NRMenuItem {
        id: item
        keys: keyText.nativeText
        Shortcut { id: keyText; sequence: item.action ? item.action.shortcut : ""; enabled: false }
    }

    background: Rectangle {
        implicitHeight: 28
        color: Brand.windowBackground
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 0.5; color: Brand.hairline }
    }
    delegate: MenuBarItem {
        id: menuBarItem
        // Read out as a menu of the bar by NRMenuRowAccessible.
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
    // A menu whose items are made when it first opens: until then the bar
    // shows only its title. Hidden items would still lay out their texts,
    // reading glyphs of the CJK fonts, and make their controls, at a cost of
    // megabytes for menus that may never open. The window's actions carry
    // the shortcuts, so none waits for its item.
    component LazyMenu: NRMenu {
        id: lazyMenu
        // Makes a MenuEntries of the items, in order.
        required property Component entries
        property bool made: false
        function make() {
            if (made)
                return
            made = true
            const holder = entries.createObject(lazyMenu)
            for (let i = 0; i < holder.entries.length; ++i) {
                const entry = holder.entries[i]
                if (entry.cascade !== undefined) // a menu: only menus cascade
                    lazyMenu.addMenu(entry)
                else
                    lazyMenu.addItem(entry)
            }
        }
        onAboutToShow: make()
    }

    LazyMenu {
        title: "Sorvex"
        entries: MenuEntries {
            CommandItem { action: root.window.settingsAction }
            NRMenuSeparator {}
            CommandItem { action: root.window.quitAction }
        }
    }
    LazyMenu {
        title: "文件"
        entries: MenuEntries { CommandItem { action: root.window.newGenerationAction } }
    }
    LazyMenu {
        title: "编辑"
        entries: MenuEntries { CommandItem { action: root.window.pasteReferenceAction } }
    }
    LazyMenu {
        title: "显示"
        // The item that opens the appearance menu.
        delegate: CommandItem {}
        entries: MenuEntries {
            CommandItem { action: root.window.refreshAction }
            NRMenuSeparator {}
            LazyMenu {
                title: "外观"
                entries: MenuEntries {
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
        }
    }
    LazyMenu {
        title: "前往"
        entries: MenuEntries {
            CommandItem { action: root.window.goHome }
            CommandItem { action: root.window.goCreate }
            CommandItem { action: root.window.goCopilot }
            CommandItem { action: root.window.goGallery }
            CommandItem { action: root.window.goProfile }
        }
    }
    LazyMenu {
        title: "帮助"
        entries: MenuEntries { CommandItem { text: App.commands.helpTitle; onTriggered: App.commands.openHelp() } }
    }
}
