import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// Stands where a fold project's page will be: its title, a back button and a
// note that the page is on its way.
Item {
    id: root
    required property string projectID
    property string projectTitle
    signal back()
    objectName: "foldProjectPage"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            NRPressableButton {
                objectName: "foldProjectBack"
                implicitWidth: 36
                implicitHeight: 36
                Accessible.name: "返回"
                onClicked: root.back()
                background: Rectangle { radius: 18; color: Brand.withOpacity(Brand.primary, 0.08) }
                contentItem: Item { NRIcon { anchors.centerIn: parent; name: "chevron.left"; size: 14 } }
            }
            Text {
                Layout.fillWidth: true
                text: root.projectTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: NRType.title2
                color: Brand.primary
            }
        }
        NREmptyState {
            Layout.fillWidth: true
            icon: "rectangle.split.3x1"
            text: "折页项目页即将上线"
            hint: "渲染进度、逐面编辑与成品下载会在这里出现"
        }
        Item { Layout.fillHeight: true }
    }
}
