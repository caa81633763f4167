import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// Stand-in of the create hub until its pages exist. Its prompt field takes a
// pending "new generation" request, whether the request came before or after
// the page appeared.
Item {
    id: root
    property string title
    property string icon

    function takeFocusRequest() {
        if (App.commands.takePromptFocusRequest())
            prompt.forceActiveFocus()
    }
    Component.onCompleted: takeFocusRequest()
    Connections {
        target: App.commands
        function onPromptFocusRequested() { root.takeFocusRequest() }
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 620)
        spacing: 16
        NRIcon { name: root.icon; size: 40; color: Brand.lime; anchors.horizontalCenter: parent.horizontalCenter }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.title
            textFormat: Text.PlainText
            font: NRType.title2
            color: Brand.primary
        }
        TextField {
            id: prompt
            objectName: "promptField"
            width: parent.width
            placeholderText: "描述你想要的画面"
            Accessible.name: placeholderText
            font: NRType.callout
            color: Brand.primary
            placeholderTextColor: Brand.secondary
            leftPadding: 14; rightPadding: 14; topPadding: 12; bottomPadding: 12
            background: NRFormField { focused: prompt.activeFocus }
        }
    }
}
