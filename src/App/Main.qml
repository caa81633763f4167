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
    // Made the first time it is opened.
    property Window settingsWindow: null

    function openSettings() {
        if (!settingsWindow)
            settingsWindow = Qt.createComponent("SettingsWindow.qml").createObject(null, { appState: App.appState })
        settingsWindow.show()
        settingsWindow.requestActivate()
    }

    // Window-wide commands; the menu items show them. Settings and quit name
    // their keys: the platform's standard ones are empty on some desktops.
    readonly property Action settingsAction: Action { text: "设置…"; shortcut: "Ctrl+,"; onTriggered: window.openSettings() }
    readonly property Action quitAction: Action { text: "退出 Sorvex"; shortcut: "Ctrl+Q"; onTriggered: Qt.quit() }
    readonly property Action newGenerationAction: Action {
        text: "新建生成"
        shortcut: "Ctrl+N"
        enabled: window.signedIn
        onTriggered: App.commands.newGeneration()
    }
    readonly property Action pasteReferenceAction: Action {
        text: "粘贴图片为参考图"
        shortcut: "Ctrl+Alt+V"
        enabled: window.signedIn
        onTriggered: App.commands.pasteReferenceImage()
    }
    readonly property Action refreshAction: Action {
        text: "刷新当前页"
        shortcut: "Ctrl+R"
        enabled: window.signedIn
        onTriggered: App.commands.refreshSection()
    }
    readonly property Action goHome: Action { text: "首页"; shortcut: "Ctrl+1"; enabled: window.signedIn; onTriggered: App.commands.selectSection(AppSection.Home) }
    readonly property Action goCreate: Action { text: "创作"; shortcut: "Ctrl+2"; enabled: window.signedIn; onTriggered: App.commands.selectSection(AppSection.Create) }
    readonly property Action goCopilot: Action { text: "阿澜"; shortcut: "Ctrl+3"; enabled: window.signedIn; onTriggered: App.commands.selectSection(AppSection.Copilot) }
    readonly property Action goGallery: Action { text: "广场"; shortcut: "Ctrl+4"; enabled: window.signedIn; onTriggered: App.commands.selectSection(AppSection.Gallery) }
    readonly property Action goProfile: Action { text: "我的"; shortcut: "Ctrl+5"; enabled: window.signedIn; onTriggered: App.commands.selectSection(AppSection.Profile) }

    // The menu bar is made once the first screen past the splash has come in
    // whole (or, should the splash last, a second after the first frame), not
    // on the way to the first screen that takes typing. Until then the window
    // shows only its ground (of the bar's own height, so nothing moves when it
    // comes); the actions above carry the shortcuts meanwhile.
    property bool menuBarDue: false
    Timer {
        interval: 1000
        running: App.root.firstFrameShown && !window.menuBarDue
        onTriggered: window.menuBarDue = true
    }
    menuBar: Item {
        objectName: "menuBarSlot"
        implicitHeight: 30
        Rectangle {
            anchors.fill: parent
            color: Brand.windowBackground
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 0.5; color: Brand.hairline }
        }
        LazyLoader {
            anchors.fill: parent
            shown: window.menuBarDue || rootView.settled
            file: Qt.resolvedUrl("WindowMenuBar.qml")
            properties: ({ window: window })
        }
    }

    RootView {
        id: rootView
        anchors.fill: parent
    }

    Component.onCompleted: {
        x = Screen.virtualX + (Screen.width - width) / 2
        y = Screen.virtualY + (Screen.height - height) / 2
        App.root.watchFirstFrame(window)
        App.windowContentShown()
    }
}
