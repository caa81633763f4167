import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The title bar of a page in a navigation stack: "返回" while the page is
// not the stack's first, the title, and trailing controls (the default
// property) at the end.
Item {
    id: root
    property string title
    /// The stack the page sits in; the back button pops it.
    property StackView stack: null
    readonly property bool canGoBack: stack !== null && stack.depth > 1
    default property alias trailing: trailingRow.data

    implicitHeight: 52

    NRPressableButton {
        id: back
        objectName: "pageBackButton"
        visible: root.canGoBack
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: backRow.implicitWidth + 20
        implicitHeight: 32
        Accessible.name: "返回"
        onClicked: root.stack.pop()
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
