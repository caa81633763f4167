import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The profile section's pages in a navigation stack, opened on `route`:
// "settings" (the settings page) or "status" (the service status page over
// the settings page).
StackView {
    id: stack
    required property string route

    Component.onCompleted: {
        stack.push(settingsPage, {}, StackView.Immediate)
        if (route === "status")
            stack.push(statusPage, {}, StackView.Immediate)
    }
    Component { id: settingsPage; SettingsView {} }
    Component { id: statusPage; ServiceStatusView {} }
}
