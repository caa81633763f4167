import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A parameter picker: icon, title and an optional trailing symbol on the glass
// capsule; lime tint and outline while highlighted.
NRPressableButton {
    id: root
    property string title
    property string trailing
    property bool highlighted: false
    property real minHeight: 0

    Accessible.name: title
    // From the parts' natural widths: the title's laid-out width follows the
    // capsule's, so the row's own width would shrink the capsule to its icon.
    implicitWidth: leadingIcon.width + row.spacing + titleText.implicitWidth
                   + (trailingIcon.visible ? row.spacing + trailingIcon.width : 0) + 24
    // One line's height whatever the title holds: a Latin-only title's line
    // is shorter than a Chinese one's.
    implicitHeight: Math.max(minHeight, Math.max(row.implicitHeight, NRType.footnoteLineHeight) + 16)
    containmentMask: surface.hitShape

    background: Item {
        NRGlassCapsule { id: surface; anchors.fill: parent }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            visible: root.highlighted
            color: Brand.withOpacity(Brand.lime, 0.14)
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -0.5
            radius: height / 2
            color: "transparent"
            border.width: 1
            border.color: root.highlighted ? Brand.withOpacity(Brand.lime, 0.4) : "transparent"
            antialiasing: true
        }
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            width: Math.min(implicitWidth, root.width - 24)
            spacing: 6
            NRIcon { id: leadingIcon; name: root.icon.name; size: NRType.smallIconSize; anchors.verticalCenter: parent.verticalCenter }
            Text {
                id: titleText
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                textFormat: Text.PlainText
                font: NRType.withWeight(NRType.footnote, Font.Medium)
                color: Brand.primary
                maximumLineCount: 1
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(NRType.footnote.pixelSize * 0.85)
                width: Math.min(implicitWidth, root.width - 24 - leadingIcon.width - row.spacing
                                - (trailingIcon.visible ? row.spacing + trailingIcon.width : 0))
            }
            NRIcon {
                id: trailingIcon
                visible: root.trailing.length > 0
                name: root.trailing
                size: 9
                color: Brand.secondary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
