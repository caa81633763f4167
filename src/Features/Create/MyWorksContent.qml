pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The works tab: the user's succeeded images as an adaptive grid and videos
// as a list of cards, with an inner image/video switch. In the create hub the
// switch sits in the hub's header: the hub passes itself as `tabOwner` (an
// object with a `worksTab` text) and the view follows and writes that value;
// standing alone the view shows its own filter row.
Item {
    id: root
    // In the hub, what the hub passes; standing alone, null means the application's.
    property AppState appState: null
    property GenerationStore genStore: null
    property VideoStore videoStore: null
    property CreateDraft createDraft: null
    property VideoDraft videoDraft: null
    function given(value: var, name: string): var {
        return value !== null ? value : (root.tabOwner === null ? App[name] : null)
    }
    /// The owner of the current tab ("image"/"video" in `worksTab`), or null.
    property var tabOwner: null
    property bool showsFilter: tabOwner === null
    readonly property alias controller: works
    /// The view's own tab when no owner holds it.
    property string localTab: "image"

    MyWorksController {
        id: works
        appState: root.given(root.appState, "appState")
        genStore: root.given(root.genStore, "genStore")
        videoStore: root.given(root.videoStore, "videoStore")
        createDraft: root.given(root.createDraft, "createDraft")
        videoDraft: root.given(root.videoDraft, "videoDraft")
        tab: root.tabOwner !== null ? root.tabOwner.worksTab : root.localTab
    }
    function selectTab(key: string) {
        if (root.tabOwner !== null)
            root.tabOwner.worksTab = key
        else
            root.localTab = key
    }
    Component.onCompleted: works.start()

    AuroraBackground { anchors.fill: parent; spotlight: false; visible: root.tabOwner === null }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            visible: root.showsFilter
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 8
            Repeater {
                model: works.tabs
                delegate: NRParamCapsule {
                    required property var modelData
                    objectName: "worksFilter_" + modelData.key
                    icon.name: modelData.icon
                    title: modelData.label
                    highlighted: works.tab === modelData.key
                    minHeight: 36
                    onClicked: root.selectTab(modelData.key)
                }
            }
            Item { Layout.fillWidth: true }
        }

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: root.showsFilter ? 0 : 12
            Layout.bottomMargin: 12

            // Image grid: columns of 220–300, as many as fit; each row as tall
            // as its tallest tile.
            ListView {
                id: imageGrid
                objectName: "worksImageGrid"
                anchors.fill: parent
                visible: works.tab === "image" && works.images.count > 0
                clip: true
                spacing: 12
                bottomMargin: 20
                readonly property int columns: Math.max(1, Math.floor((width + 12) / (220 + 12)))
                readonly property real tileWidth: (width - 12 * (columns - 1)) / columns
                model: Math.ceil(works.images.count / columns)
                ScrollBar.vertical: ScrollBar { }
                delegate: Row {
                    id: gridRow
                    required property int index
                    spacing: 12
                    Repeater {
                        model: Math.min(imageGrid.columns, works.images.count - gridRow.index * imageGrid.columns)
                        delegate: WorkImageTile {
                            required property int index
                            readonly property int row: gridRow.index * imageGrid.columns + index
                            width: imageGrid.tileWidth
                            tile: (works.images.revision, works.images.tileAt(row))
                            onClicked: works.openImage(row)
                        }
                    }
                }
            }

            // Video cards: columns of 360–460.
            GridView {
                id: videoGrid
                objectName: "worksVideoGrid"
                anchors.fill: parent
                visible: works.tab === "video" && works.videos.count > 0
                clip: true
                bottomMargin: 20
                readonly property int columns: Math.max(1, Math.floor((width + 12) / (360 + 12)))
                cellWidth: width / columns
                cellHeight: 87 + 12
                model: works.videos
                ScrollBar.vertical: ScrollBar { }
                delegate: WorkVideoCard {
                    required property int index
                    width: videoGrid.cellWidth - (videoGrid.columns > 1 ? 12 : 0)
                    height: 87
                    tile: (works.videos.revision, works.videos.tileAt(index))
                    onClicked: works.openVideo(index)
                }
            }

            ColumnLayout {
                objectName: "worksEmpty"
                visible: (works.tab === "image" ? works.images.count : works.videos.count) === 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 80
                spacing: 12
                NRBubbleDissolve {
                    Layout.alignment: Qt.AlignHCenter
                    systemImage: works.tab === "image" ? "photo.stack" : "film.stack"
                    size: 44
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: works.tab === "image" ? "还没有图片作品" : "还没有视频作品"
                    font: NRType.footnote
                    color: Brand.secondary
                }
            }
        }
    }

    component WorkImageTile: NRPressableButton {
        id: tileButton
        property var tile: ({})
        readonly property real aspect: tile.aspect > 0 ? tile.aspect : 1
        implicitHeight: column.implicitHeight
        Accessible.role: Accessible.Button
        Accessible.name: tile.prompt || "作品"
        background: null
        contentItem: NRHoverLift {
            Column {
                id: column
                width: tileButton.width
                spacing: 4
                RoundedClip {
                    width: parent.width
                    height: width / tileButton.aspect
                    radius: 16
                    Rectangle { anchors.fill: parent; color: Brand.withOpacity(Brand.primary, 0.06) }
                    PlaceholderArt {
                        anchors.fill: parent
                        visible: !thumb.visible || !thumb.ready
                        opacity: thumb.visible && !thumb.failed ? 0.5 : 1
                        prompt: tileButton.tile.prompt || ""
                    }
                    NRThumbImage {
                        id: thumb
                        anchors.fill: parent
                        visible: String(tileButton.tile.source || "") !== ""
                        url: tileButton.tile.source || ""
                        targetPixels: 540
                        fillMode: Image.PreserveAspectCrop
                        BusyIndicator {
                            anchors.centerIn: parent
                            running: thumb.visible && !thumb.ready && !thumb.failed
                            visible: running
                            palette.dark: Brand.neon
                        }
                    }
                }
                Text {
                    width: parent.width
                    text: tileButton.tile.prompt || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: NRType.footnote
                    color: Brand.secondary
                }
            }
        }
    }

    component WorkVideoCard: NRPressableButton {
        id: card
        property var tile: ({})
        Accessible.role: Accessible.Button
        Accessible.name: tile.prompt || "视频作品"
        background: null
        contentItem: NRHoverLift {
            NRListCard {
                width: card.width
                height: card.height
                radius: 20
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    RoundedClip {
                        Layout.preferredWidth: 112
                        Layout.preferredHeight: 63
                        radius: 12
                        PlaceholderArt {
                            anchors.fill: parent
                            prompt: card.tile.prompt || ""
                            opacity: poster.visible && !poster.failed ? 0.5 : 1
                        }
                        NRThumbImage {
                            id: poster
                            anchors.fill: parent
                            visible: String(card.tile.source || "") !== ""
                            url: card.tile.source || ""
                            targetPixels: 336
                            fillMode: Image.PreserveAspectCrop
                            BusyIndicator {
                                anchors.centerIn: parent
                                running: poster.visible && !poster.ready && !poster.failed
                                visible: running
                                palette.dark: Brand.neon
                            }
                        }
                        // The pending poster's label: no cover yet, or it failed to load.
                        Rectangle {
                            objectName: "worksPosterPending"
                            visible: !poster.visible || poster.failed
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.margins: 3
                            width: pendingLabel.implicitWidth + 10
                            height: pendingLabel.implicitHeight + 4
                            radius: height / 2
                            color: Qt.rgba(0, 0, 0, 0.4)
                            Text {
                                id: pendingLabel
                                anchors.centerIn: parent
                                text: "封面生成中"
                                font.pixelSize: 9
                                font.weight: Font.Medium
                                color: Qt.rgba(1, 1, 1, 0.75)
                            }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            Layout.fillWidth: true
                            text: card.tile.prompt || ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font: NRType.callout
                            color: Brand.primary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: card.tile.paramLine || ""
                            textFormat: Text.PlainText
                            font: NRType.footnote
                            color: Brand.secondary
                        }
                    }
                }
            }
        }
    }

    GenerationDetailSheet {
        objectName: "worksImageSheet"
        gen: works.detailGen
        appState: works.appState
        draft: works.createDraft
        store: works.genStore
        onDismissed: works.closeImage()
    }
    // The video page's detail sheet, opened by its route.
    Loader {
        id: videoSheet
        source: PageRoutes.url(PageRoutes.VideoDetail)
        onLoaded: {
            item.objectName = "worksVideoSheet"
            item.task = Qt.binding(() => works.detailTask)
            item.appState = Qt.binding(() => works.appState)
            item.store = Qt.binding(() => works.videoStore)
            item.draft = Qt.binding(() => works.videoDraft)
        }
    }
    Connections {
        target: videoSheet.item
        ignoreUnknownSignals: true
        function onDismissed() { works.closeVideo() }
    }

}
