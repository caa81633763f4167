import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A row of `NRMenu`: the icon of our set named by `icon.name` (when given),
// the title in the body's colour (the danger colour when `destructive`), a
// tinted plate under the pointer, and a check mark at the right end while a
// checkable row is checked.
MenuItem {
    id: root
    /// Deleting and the like: drawn in the danger colour.
    property bool destructive: false
    readonly property color tint: destructive ? Brand.danger : Brand.primary

    implicitWidth: face.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(32, face.implicitHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 12
    topPadding: 7
    bottomPadding: 7
    Accessible.name: text

    contentItem: Item {
        id: face
        implicitWidth: (glyph.visible ? glyph.width + 8 : 0) + label.implicitWidth + (check.visible ? check.width + 12 : 0)
        implicitHeight: label.implicitHeight
        NRIcon {
            id: glyph
            visible: root.icon.name !== ""
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon.name
            size: NRType.smallIconSize
            color: root.tint
            opacity: label.opacity
        }
        Text {
            id: label
            anchors.left: glyph.visible ? glyph.right : parent.left
            anchors.leftMargin: glyph.visible ? 8 : 0
            anchors.right: check.visible ? check.left : parent.right
            anchors.rightMargin: check.visible ? 12 : 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: NRType.bodySize
            color: root.tint
            opacity: root.enabled ? 1 : 0.4
        }
        NRIcon {
            id: check
            visible: root.checkable && root.checked
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "checkmark"
            size: NRType.smallIconSize
            color: Brand.lime
        }
    }
    indicator: null
    arrow: null

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 32
        radius: 8
        antialiasing: true
        color: root.highlighted && root.enabled ? Brand.withOpacity(root.tint, 0.08) : "transparent"
    }
}
