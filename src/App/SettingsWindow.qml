import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The settings window: the settings page is its whole content, with a
// navigation stack and a toast slot of its own, so the service status page
// and every toast work here as in the main window.
Window {
    id: window
    required property AppState appState
    width: 560
    height: 720
    minimumWidth: 520
    minimumHeight: 520
    title: "设置"
    color: Brand.windowBackground

    StackView {
        id: stack
        objectName: "settingsStack"
        anchors.fill: parent
        initialItem: SettingsView { appState: window.appState }
    }
    ToastHost {}
}
