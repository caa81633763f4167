import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The search field of the latest feed and the row of category chips.
Column {
    id: root
    required property GalleryPageController page
    spacing: 8

    Item {
        x: 16
        width: root.width - 32
        height: 44
        NRGlassCapsule { anchors.fill: parent }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 4
            spacing: 8
            NRIcon {
                name: "magnifyingglass"
                size: 13
                color: Brand.secondary
            }
            TextField {
                id: field
                objectName: "gallerySearchField"
                Layout.fillWidth: true
                placeholderText: "搜索作品或咒语…"
                Accessible.name: placeholderText
                text: root.page.searchText
                font: NRType.callout
                color: Brand.primary
                placeholderTextColor: Brand.secondary
                background: null
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onTextEdited: root.page.searchText = text
                FieldPaste.rule: FieldRules.line
            }
            NRPressableButton {
                objectName: "gallerySearchClear"
                visible: root.page.searchText !== ""
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                Accessible.name: "清空搜索"
                onClicked: root.page.clearSearch()
                contentItem: Item {
                    NRIcon {
                        anchors.centerIn: parent
                        name: "xmark.circle.fill"
                        size: 14
                        color: Brand.withOpacity(Brand.primary, 0.35)
                    }
                }
            }
        }
    }

    Flickable {
        width: root.width
        height: chipRow.height + 8
        contentWidth: chipRow.width + 32
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: chipRow
            x: 16
            y: 4
            spacing: 8
            Repeater {
                model: root.page.chips
                delegate: NRChip {
                    required property var modelData
                    title: modelData.label
                    selected: modelData.selected
                    onClicked: modelData.value < 0 ? root.page.selectAll() : root.page.selectCategory(modelData.value)
                }
            }
        }
    }
}
