import QtQuick
import QtQuick.Layouts
import Sorvex

// The empty stage: the three steps of making a picture and a sample prompt.
Item {
    id: root
    property string spell
    property bool inspireHandled: false
    signal inspireClicked()

    component Step: ColumnLayout {
        id: step
        property string index
        property string icon
        property string title
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.maximumWidth: Number.POSITIVE_INFINITY
        Layout.alignment: Qt.AlignTop
        spacing: 6
        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 40
            implicitHeight: 40
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Brand.stageFill
                border.width: 1
                border.color: Brand.stageStroke
                antialiasing: true
            }
            NRIcon {
                anchors.centerIn: parent
                visible: known
                name: step.icon
                size: 18
                color: Brand.stageAccent
            }
            StageGlyph {
                anchors.centerIn: parent
                visible: step.icon === "slider.horizontal.3"
                name: step.icon
                size: 18
                color: Brand.stageAccent
            }
            Rectangle {
                x: parent.width - width / 2 - 4.5 + 3
                y: -width / 2 + 4.5 - 3
                width: 15; height: 15; radius: 7.5
                color: Brand.stageAccent
                Text {
                    anchors.centerIn: parent
                    text: step.index
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: 9
                    font.bold: true
                    color: Brand.adaptive(Brand.neonInk, "white")
                }
            }
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: step.title
            textFormat: Text.PlainText
            font: NRType.withWeight(NRType.footnote, Font.Medium)
            color: Brand.stageText
        }
    }
    component Connector: StageGlyph {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 13
        name: "chevron.right"
        size: 14
        lineWidth: 3
        color: Brand.stageHint
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 16

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            BreathingGlow { size: 6; onDarkSurface: Brand.dark }
            Text {
                text: "STANDBY · 创作三步"
                textFormat: Text.PlainText
                font.family: NRType.monoLabel.family
                font.pixelSize: NRType.monoLabel.pixelSize
                font.weight: NRType.monoLabel.weight
                font.letterSpacing: NRType.monoTracking
                font.capitalization: Font.AllUppercase
                color: Brand.withOpacity(Brand.stageAccent, 0.55)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Step { index: "1"; icon: "text.cursor"; title: "写下咒语" }
            Connector {}
            Step { index: "2"; icon: "slider.horizontal.3"; title: "调好参数" }
            Connector {}
            Step { index: "3"; icon: "sparkles"; title: "点击生成" }
        }
        InspireCard {
            Layout.fillWidth: true
            spell: root.spell
            handled: root.inspireHandled
            onClicked: root.inspireClicked()
        }
    }
}
