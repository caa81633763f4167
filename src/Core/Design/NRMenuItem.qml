import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A row of `NRMenu`: the icon of our set named by `icon.name` (when given),
// the title in the body's colour (the danger colour when `destructive`), a
// tinted plate under the pointer, and at the right end the shortcut `keys`
// (when given), a check mark while a checkable row is checked, or a chevron
// on a row that opens a menu of its own.
MenuItem {
    id: root
    /// Deleting and the like: drawn in the danger colour.
    property bool destructive: false
    /// The shortcut as the platform writes it ("Ctrl+R"), shown dimmed at the right end.
    property string keys
    readonly property color tint: destructive ? Brand.danger : Brand.primary

    implicitWidth: face.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(32, face.implicitHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 12
    topPadding: 7
    bottomPadding: 7
    // Read out by NRMenuRowAccessible: the title, the shortcut, whether it can be chosen.
    Accessible.name: text

    contentItem: Item {
        id: face
        readonly property bool trailing: keyText.visible || check.visible || chevron.visible
        readonly property real trailingWidth: (keyText.visible ? keyText.implicitWidth : 0)
                                              + (keyText.visible && (check.visible || chevron.visible) ? 8 : 0)
                                              + (check.visible ? check.width : 0) + (chevron.visible ? chevron.width : 0)
        implicitWidth: (glyph.visible ? glyph.width + 8 : 0) + label.implicitWidth + (trailing ? trailingWidth + 24 : 0)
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
            anchors.right: parent.right
            anchors.rightMargin: face.trailing ? face.trailingWidth + 12 : 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: NRType.bodySize
            color: root.tint
            opacity: root.enabled ? 1 : 0.4
        }
        Text {
            id: keyText
            visible: root.keys !== ""
            anchors.right: check.visible ? check.left : chevron.visible ? chevron.left : parent.right
            anchors.rightMargin: check.visible || chevron.visible ? 8 : 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.keys
            textFormat: Text.PlainText
            font.pixelSize: NRType.footnote.pixelSize
            color: Brand.secondary
            opacity: label.opacity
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
        NRIcon {
            id: chevron
            visible: root.subMenu !== null && !check.visible
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.right"
            size: 12
            color: Brand.secondary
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
