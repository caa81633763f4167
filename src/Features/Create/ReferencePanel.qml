pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The reference images: add tiles, one spinner per image in preparation and
// a thumbnail with a remove button per image.
ColumnLayout {
    id: root
    required property CreatePageController page
    required property var draft
    spacing: 12

    NRSectionHeader { Layout.fillWidth: true; title: "参考图"; icon: "photo.badge.plus"; hint: root.page.panels.referenceHint }

    Rectangle {
        visible: root.draft && root.draft.referenceCount > 0
        Layout.fillWidth: true
        implicitHeight: noteRow.implicitHeight + 16
        radius: height / 2
        color: Brand.withOpacity(Brand.lime, 0.1)
        border.width: 1
        border.color: Brand.withOpacity(Brand.lime, 0.35)
        RowLayout {
            id: noteRow
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
            NRIcon { name: "person.crop.square.badge.camera"; size: NRType.smallIconSize; color: Brand.lime }
            Text {
                Layout.fillWidth: true
                text: "人物一致性 · 服务端将注入身份锚点，保持人物性别与特征不被改写"
                font: NRType.footnote
                color: Brand.lime
                wrapMode: Text.Wrap
            }
        }
    }

    Flow {
        Layout.fillWidth: true
        spacing: 12
        CreateReferenceTile {
            visible: root.page.panels.canAddReference
            iconName: "plus"
            title: "添加"
            accent: true
            onClicked: root.page.intake.startPickImages()
        }
        CreateReferenceTile {
            id: fileTile
            visible: root.page.panels.canAddReference
            iconName: "folder"
            title: "文件…"
            NRToolTip { visible: fileTile.hovered; text: "从电脑选择图片，也可以直接把图片拖进创作页" }
            onClicked: root.page.intake.startOpenImagePanel()
        }
        Repeater {
            model: root.page.intake.refsProcessing
            delegate: CreateReferenceTile {
                busy: true
                enabled: false
            }
        }
        Repeater {
            model: root.draft ? root.draft.referenceDataUrls : []
            delegate: Item {
                id: thumb
                required property string modelData
                required property int index
                width: 72
                height: 72
                Image {
                    id: picture
                    anchors.fill: parent
                    source: thumb.modelData
                    sourceSize: Qt.size(144, 144)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: false
                }
                RoundedClip {
                    anchors.fill: parent
                    radius: 16
                    visible: picture.status === Image.Ready
                    Image {
                        anchors.fill: parent
                        source: thumb.modelData
                        sourceSize: Qt.size(144, 144)
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                }
                AbstractButton {
                    visible: picture.status === Image.Ready
                    width: 44
                    height: 44
                    x: parent.width - width + 5
                    y: -5
                    Accessible.name: "移除参考图 " + (thumb.index + 1)
                    onClicked: root.page.panels.removeReference(thumb.index)
                    contentItem: Item {
                        Rectangle {
                            anchors.top: parent.top
                            anchors.right: parent.right
                            width: 18; height: 18; radius: 9
                            color: Qt.rgba(0, 0, 0, 0.7)
                            NRIcon { anchors.centerIn: parent; name: "xmark"; size: 8; color: "white" }
                        }
                    }
                }
            }
        }
    }
}
