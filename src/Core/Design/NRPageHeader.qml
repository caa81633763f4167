import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The title bar of every sub-page: "‹ 返回", the centred title, and trailing
// controls (the default property) at the end. In a navigation stack "返回"
// shows while the page is not the stack's first and pops it; a page that goes
// back its own way sets `backShown` and answers `backClicked` instead.
Item {
    id: root
    property string title
    /// The stack the page sits in; the back button pops it.
    property StackView stack: null
    readonly property bool canGoBack: stack !== null && stack.depth > 1
    property bool backShown: canGoBack
    signal backClicked()
    default property alias trailing: trailingRow.data

    implicitHeight: 52

    NRPressableButton {
        id: back
        objectName: "pageBackButton"
        visible: root.backShown
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: backRow.implicitWidth + 20
        implicitHeight: 32
        Accessible.name: "返回"
        onClicked: root.canGoBack ? root.stack.pop() : root.backClicked()
        contentItem: Item {
            Row {
                id: backRow
                anchors.centerIn: parent
                spacing: 6
                NRIcon { name: "chevron.left"; size: 12; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "返回"; font: NRType.callout; color: Brand.primary; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }
    Text {
        anchors.centerIn: parent
        // Clear of "返回" and the trailing controls on both sides, so it stays centred.
        width: Math.min(implicitWidth, parent.width - 2 * Math.max(back.visible ? back.width + 24 : 16, trailingRow.width + 24))
        elide: Text.ElideRight
        text: root.title
        textFormat: Text.PlainText
        font: NRType.headline
        color: Brand.primary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
