import QtQuick
import QtQuick.Layouts
import Sorvex

// The note that the service keeps the person of the reference images.
Rectangle {
    id: root
    property string anchor
    implicitHeight: row.implicitHeight + 16
    radius: 12
    color: Brand.withOpacity(Brand.lime, 0.08)
    border.width: 1
    border.color: Brand.withOpacity(Brand.lime, 0.25)
    Accessible.role: Accessible.StaticText
    Accessible.name: "人物一致性 · 身份锚点已注入：" + anchor

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 8
        NRIcon { name: "person.crop.square.badge.camera"; size: 13; color: Brand.lime; Layout.alignment: Qt.AlignTop; Layout.topMargin: 1 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text { text: "人物一致性 · 身份锚点已注入"; font: NRType.withWeight(NRType.footnote, Font.DemiBold); color: Brand.lime }
            Text {
                Layout.fillWidth: true
                text: root.anchor
                textFormat: Text.PlainText
                font: NRType.footnote
                color: Brand.secondary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
