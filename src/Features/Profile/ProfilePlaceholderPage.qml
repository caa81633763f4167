import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// What a route of the hub shows while its page is not part of the program.
Item {
    id: page
    property string title

    AuroraBackground { anchors.fill: parent; spotlight: false }
    NRPageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        title: page.title
        stack: page.StackView.view
    }
    NREmptyState {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        icon: "sparkles"
        text: page.title + "即将开放"
        hint: "这一页还在制作中"
    }
}
