import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The content of the share sheet: the image / video switcher over the user's
// finished works; a tap shares one into the organisation's space. While a
// share runs every cell is disabled and the chosen one is veiled; `shared`
// once it went through.
Item {
    id: root
    objectName: "enterpriseSharePickerContent"
    property AppState appState: App.appState
    readonly property alias controller: picker
    signal shared()

    EnterpriseSharePickerController {
        id: picker
        objectName: "enterpriseSharePickerController"
        appState: root.appState
        store: App.enterpriseStore
        generationStore: App.genStore
        videoStore: App.videoStore
        onShared: root.shared()
    }
    Component.onCompleted: picker.sheetShown()

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        spacing: 12

        // Switcher.
        NRGlassCard {
            Layout.fillWidth: true
            implicitHeight: switcher.implicitHeight + 12
            radius: 28
            RowLayout {
                id: switcher
                anchors.fill: parent
                anchors.margins: 6
                spacing: 4
                Repeater {
                    model: ["图片", "视频"]
                    delegate: NRPressableButton {
                        id: tabButton
                        required property string modelData
                        required property int index
                        readonly property bool current: picker.tab === index
                        objectName: "enterpriseShareTab" + index
                        Layout.fillWidth: true
                        Accessible.name: modelData
                        Accessible.checkable: true
                        Accessible.checked: current
                        topPadding: 10
                        bottomPadding: 10
                        onClicked: picker.tab = index
                        background: Rectangle {
                            radius: height / 2
                            color: tabButton.current ? Brand.lime : "transparent"
                            NRAcidGloss { anchors.fill: parent; visible: tabButton.current }
                        }
                        contentItem: Text {
                            text: tabButton.modelData
                            horizontalAlignment: Text.AlignHCenter
                            font: NRType.withWeight(NRType.callout, Font.DemiBold)
                            color: tabButton.current ? Brand.acidInk : Brand.primary
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "enterpriseShareLoading"
                anchors.centerIn: parent
                visible: picker.content === EnterpriseSharePickerController.Loading
                running: visible
                palette.dark: Brand.lime
            }
            NREmptyState {
                objectName: "enterpriseShareEmpty"
                visible: picker.content === EnterpriseSharePickerController.Empty
                width: parent.width
                icon: picker.emptyIcon
                text: picker.emptyText
                hint: picker.emptyHint
            }
            GridView {
                id: works
                objectName: "enterpriseShareGrid"
                anchors.fill: parent
                visible: picker.content === EnterpriseSharePickerController.Works
                clip: true
                topMargin: 8
                bottomMargin: 8
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { }
                cellWidth: Math.floor(width / 3)
                cellHeight: cellWidth
                model: picker.works
                delegate: Item {
                    id: cell
                    required property int index
                    required property string workId
                    required property string thumbSource
                    required property string label
                    required property bool isVideo
                    readonly property bool sharingThis: picker.sharingID === workId
                    width: works.cellWidth
                    height: works.cellHeight

                    Button {
                        objectName: "enterpriseShareCell"
                        anchors.fill: parent
                        anchors.margins: 6
                        padding: 0
                        enabled: picker.sharingID === null
                        Accessible.name: "分享作品：" + cell.label
                        onClicked: picker.shareRow(cell.index)
                        background: null
                        contentItem: RoundedClip {
                            radius: 16
                            NRThumbImage {
                                anchors.fill: parent
                                url: cell.thumbSource
                                targetPixels: 320
                                fillMode: Image.PreserveAspectCrop
                                PlaceholderArt { anchors.fill: parent; prompt: cell.label }
                            }
                            Rectangle {
                                visible: cell.isVideo
                                anchors.centerIn: parent
                                width: 22
                                height: 22
                                radius: 11
                                color: Qt.rgba(0, 0, 0, 0.45)
                                NRIcon { anchors.centerIn: parent; name: "play.fill"; size: 9; color: Brand.onDarkText }
                            }
                            Rectangle {
                                anchors.fill: parent
                                visible: cell.sharingThis
                                color: Qt.rgba(0, 0, 0, 0.35)
                                BusyIndicator {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    anchors.bottom: parent.bottom
                                    anchors.bottomMargin: 8
                                    running: parent.visible
                                    palette.dark: Brand.neon
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
