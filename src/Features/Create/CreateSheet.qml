import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvex

// A sheet of the image page: a modal card with a title bar and one button
// ("完成" or "关闭"); any way of closing it runs `dismissed`.
Popup {
    id: root
    property string title
    property string buttonTitle: "完成"
    property bool buttonOnLeading: false
    property real minimumWidth: 520
    property real minimumHeight: 400
    property real idealWidth: 560
    property real idealHeight: 560
    default property alias content: body.data
    signal dismissed()

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: parent ? Math.max(minimumWidth, Math.min(idealWidth, parent.width - 40)) : idealWidth
    height: parent ? Math.max(minimumHeight, Math.min(idealHeight, parent.height - 40)) : idealHeight
    padding: 0
    onClosed: root.dismissed()

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
    background: Rectangle {
        radius: 20
        color: Brand.windowBackground
        border.width: 0.5
        border.color: Brand.hairline
    }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.leftMargin: 16
            layoutDirection: root.buttonOnLeading ? Qt.RightToLeft : Qt.LeftToRight
            Text {
                Layout.fillWidth: true
                text: root.title
                font: NRType.headline
                color: Brand.primary
                horizontalAlignment: root.buttonOnLeading ? Text.AlignRight : Text.AlignLeft
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            NRPressableButton {
                implicitWidth: doneText.implicitWidth + 24
                implicitHeight: 32
                Accessible.name: root.buttonTitle
                onClicked: root.close()
                contentItem: Item {
                    Text {
                        id: doneText
                        anchors.centerIn: parent
                        text: root.buttonTitle
                        font: NRType.withWeight(NRType.callout, Font.DemiBold)
                        color: Brand.lime
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 0.5; color: Brand.hairline }
        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
