import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The home section's page: greeting and balance, the entries into image and
// video creation, the industry presets, the assistant, the latest image jobs
// and the hot prompt cards with their preview. Reloads whenever it is shown,
// and on the window's refresh command while it is on screen.
Item {
    id: root
    readonly property alias controller: home

    // Column width of an adaptive grid: as many columns of at least `min` as fit, each at most `max`.
    function columnWidth(width: real, min: real, max: real, spacing: real): real {
        const n = Math.max(1, Math.floor((width + spacing) / (min + spacing)))
        return Math.max(0, Math.min(max, (width - spacing * (n - 1)) / n))
    }

    HomeController {
        id: home
        appState: App.appState
        genStore: App.genStore
        industryStore: App.industryStore
        draft: App.createDraft
    }
    SectionRefresh { reloader: home; active: root.visible }
    Component.onCompleted: home.startReload()

    AuroraBackground { anchors.fill: parent; spotlight: true }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        Item {
            width: scroller.availableWidth
            implicitHeight: column.implicitHeight + 32
            ColumnLayout {
                id: column
                y: 16
                width: Math.min(980, parent.width - 32)
                x: (parent.width - width) / 2
                spacing: 24

                // Header.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Item {
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        Accessible.ignored: true
                        NRBrandHalo { anchors.fill: parent }
                        NRLogoMark { anchors.centerIn: parent; size: 40 }
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            text: "SORVEX TOLVEN"
                            textFormat: Text.PlainText
                            font.family: NRType.monoLabel.family
                            font.pixelSize: NRType.monoLabel.pixelSize
                            font.weight: NRType.monoLabel.weight
                            font.letterSpacing: NRType.monoTracking
                            color: Brand.lime
                        }
                        Text {
                            objectName: "homeGreeting"
                            width: parent.width
                            text: home.greetingLine
                            textFormat: Text.PlainText
                            font.pixelSize: NRType.title2.pixelSize
                            font.weight: NRType.title2.weight
                            font.letterSpacing: -0.44
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: Math.round(NRType.title2.pixelSize * 0.8)
                            elide: Text.ElideRight
                            color: Brand.primary
                        }
                        Text {
                            text: "一句咒语，成片即来"
                            textFormat: Text.PlainText
                            font.pixelSize: NRType.caption2Size
                            color: Brand.secondary
                        }
                    }
                    NRPressableButton {
                        objectName: "homeCredits"
                        Accessible.name: "积分余额，点击查看我的"
                        implicitWidth: pillRow.implicitWidth + 24
                        implicitHeight: pillRow.implicitHeight + 20
                        onClicked: home.openCredits()
                        background: NRGlassCard { radius: 16 }
                        contentItem: Item {
                            Row {
                                id: pillRow
                                anchors.centerIn: parent
                                spacing: 8
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 26; height: 26; radius: 13
                                    color: Brand.lime
                                    NRIcon { anchors.centerIn: parent; name: "bolt.fill"; size: 11; color: Brand.acidInk }
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 1
                                    Row {
                                        spacing: 2
                                        NRCountUpText {
                                            id: balanceText
                                            objectName: "homeBalance"
                                            value: home.balance
                                            font: NRType.headline
                                            color: Brand.primary
                                        }
                                        Text {
                                            anchors.baseline: balanceText.baseline
                                            text: "积分"
                                            textFormat: Text.PlainText
                                            font.pixelSize: NRType.caption2Size
                                            color: Brand.secondary
                                        }
                                    }
                                    Text {
                                        text: "去充值"
                                        textFormat: Text.PlainText
                                        font.pixelSize: NRType.caption2Size
                                        color: Brand.secondary
                                    }
                                }
                                NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "chevron.right"; size: 10; color: Brand.withOpacity(Brand.primary, 0.35) }
                            }
                        }
                    }
                }

                // Quick create.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Repeater {
                        model: [
                            { icon: "sparkles", title: "开始创作图片", subtitle: "三档引擎 · 比例 × 清晰度", tab: 0 },
                            { icon: "film", title: "创作视频", subtitle: "文生 / 图生 · 最长 12s", tab: 1 }
                        ]
                        delegate: NRPressableButton {
                            id: quick
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: quickColumn.implicitHeight + 32
                            Accessible.name: modelData.title
                            onClicked: home.openCreate(modelData.tab)
                            background: NRGlassCard { radius: 20 }
                            contentItem: Item {
                                Column {
                                    id: quickColumn
                                    x: 16
                                    y: 16
                                    width: parent.width - 32
                                    spacing: 12
                                    Rectangle {
                                        width: 40; height: 40; radius: 12
                                        color: Brand.lime
                                        NRIcon { anchors.centerIn: parent; name: quick.modelData.icon; size: 18; color: Brand.acidInk }
                                    }
                                    Column {
                                        spacing: 2
                                        Text { text: quick.modelData.title; textFormat: Text.PlainText; font: NRType.headline; color: Brand.primary }
                                        Text { text: quick.modelData.subtitle; textFormat: Text.PlainText; font.pixelSize: NRType.captionSize + 1; color: Brand.secondary }
                                    }
                                    Row {
                                        spacing: 4
                                        Text {
                                            text: "GO"
                                            textFormat: Text.PlainText
                                            font.family: NRType.monoLabel.family
                                            font.pixelSize: NRType.monoLabel.pixelSize
                                            font.weight: NRType.monoLabel.weight
                                            font.letterSpacing: NRType.monoTracking
                                            color: Brand.lime
                                        }
                                        NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "arrow.right"; size: 10; color: Brand.lime }
                                    }
                                }
                            }
                        }
                    }
                }

                // Industry presets, only when there are some.
                ColumnLayout {
                    id: industries
                    objectName: "homeIndustries"
                    Layout.fillWidth: true
                    spacing: 12
                    visible: App.industryStore.industries.length > 0
                    readonly property real cellWidth: root.columnWidth(width, 190, 280, 12)
                    NRSectionHeader { Layout.fillWidth: true; title: "行业方案"; icon: "square.grid.2x2"; hint: "预设尺寸 · 风格快选 · 负面词" }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 12
                        Repeater {
                            model: App.industryStore.industries
                            delegate: NRPressableButton {
                                id: industryButton
                                required property var modelData
                                required property int index
                                width: industries.cellWidth
                                implicitHeight: industryCard.implicitHeight
                                Accessible.name: modelData.name
                                onClicked: home.enterIndustry(index)
                                contentItem: IndustryCardView { id: industryCard; industry: industryButton.modelData }
                            }
                        }
                    }
                }

                // The assistant.
                NRPressableButton {
                    objectName: "homeCopilot"
                    Layout.fillWidth: true
                    implicitHeight: copilotRow.implicitHeight + 32
                    Accessible.name: "不知道做什么？问阿澜"
                    onClicked: home.openCopilot()
                    background: Item {
                        NRGlassCard { anchors.fill: parent; radius: 20 }
                        Rectangle {
                            anchors.fill: parent
                            radius: 20
                            color: "transparent"
                            border.width: 1
                            border.color: Brand.withOpacity(Brand.lime, 0.35)
                        }
                    }
                    contentItem: Item {
                        RowLayout {
                            id: copilotRow
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 32
                            spacing: 12
                            Rectangle {
                                Layout.preferredWidth: 52
                                Layout.preferredHeight: 52
                                radius: 26
                                color: Brand.withOpacity(Brand.lime, 0.15)
                                NREmoji { anchors.centerIn: parent; emoji: "🦉"; size: 30; color: Brand.lime }
                            }
                            Column {
                                Layout.fillWidth: true
                                spacing: 2
                                Text { text: "不知道做什么？问阿澜"; textFormat: Text.PlainText; font: NRType.headline; color: Brand.primary }
                                Text { text: "写咒语 · 建漫剧 · 查积分 · 站内带路"; textFormat: Text.PlainText; font.pixelSize: NRType.captionSize + 1; color: Brand.secondary }
                            }
                            NRIcon { name: "arrow.up.right"; size: 13; color: Brand.lime }
                        }
                    }
                }

                // Recent works.
                ColumnLayout {
                    id: recent
                    Layout.fillWidth: true
                    spacing: 12
                    readonly property real cellWidth: root.columnWidth(width, 108, 148, 8)
                    RowLayout {
                        Layout.fillWidth: true
                        NRSectionHeader { Layout.fillWidth: true; title: "最近作品"; icon: "clock.arrow.circlepath" }
                        NRPressableButton {
                            Accessible.name: "全部"
                            implicitWidth: allText.implicitWidth + 8
                            implicitHeight: allText.implicitHeight + 8
                            onClicked: home.openAllWorks()
                            contentItem: Item {
                                Text {
                                    id: allText
                                    anchors.centerIn: parent
                                    text: "全部"
                                    textFormat: Text.PlainText
                                    font.pixelSize: NRType.footnote.pixelSize
                                    font.weight: Font.Medium
                                    color: Brand.lime
                                }
                            }
                        }
                    }
                    NRPressableButton {
                        objectName: "homeNoWorks"
                        Layout.fillWidth: true
                        visible: home.recentWorks.length === 0
                        implicitHeight: emptyRow.implicitHeight + 32
                        Accessible.name: "还没有作品"
                        onClicked: home.openCreate(0)
                        background: NRGlassCard { radius: 20 }
                        contentItem: Item {
                            RowLayout {
                                id: emptyRow
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 32
                                spacing: 12
                                NRBubbleDissolve { systemImage: "photo.on.rectangle.angled"; size: 30 }
                                Column {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text { text: "还没有作品"; textFormat: Text.PlainText; font: NRType.headline; color: Brand.primary }
                                    Text { text: "去「创作」写下第一句咒语，回这里看成片"; textFormat: Text.PlainText; font.pixelSize: NRType.captionSize + 1; color: Brand.secondary }
                                }
                                NRIcon { name: "arrow.right"; size: 11; color: Brand.lime }
                            }
                        }
                    }
                    Flow {
                        objectName: "homeRecentWorks"
                        Layout.fillWidth: true
                        visible: home.recentWorks.length > 0
                        spacing: 8
                        Repeater {
                            model: home.recentWorks
                            delegate: NRPressableButton {
                                id: tile
                                required property var modelData
                                width: recent.cellWidth
                                height: recent.cellWidth
                                Accessible.name: modelData.prompt
                                onClicked: home.openRecent(modelData)
                                contentItem: RecentWorkTile { gen: tile.modelData; radius: 12 }
                            }
                        }
                    }
                }

                // Hot prompts.
                ColumnLayout {
                    id: prompts
                    Layout.fillWidth: true
                    spacing: 12
                    readonly property real cellWidth: root.columnWidth(width, 180, 260, 12)
                    NRSectionHeader { Layout.fillWidth: true; title: "热门咒语"; icon: "flame"; hint: "点卡片先看预览" }
                    BusyIndicator {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 20
                        Layout.bottomMargin: 20
                        visible: home.promptsLoading && home.promptCards.length === 0
                        running: visible
                        palette.dark: Brand.lime
                    }
                    Flow {
                        objectName: "homePromptCards"
                        Layout.fillWidth: true
                        visible: home.promptCards.length > 0
                        spacing: 12
                        Repeater {
                            model: home.promptCards
                            delegate: NRPressableButton {
                                id: promptButton
                                required property var modelData
                                width: prompts.cellWidth
                                implicitHeight: promptCard.implicitHeight
                                Accessible.name: modelData.displayTitle
                                onClicked: home.openPreview(modelData)
                                contentItem: PromptCardView { id: promptCard; card: promptButton.modelData }
                            }
                        }
                    }
                    Text {
                        objectName: "homePromptsEmpty"
                        Layout.fillWidth: true
                        Layout.topMargin: 20
                        Layout.bottomMargin: 20
                        visible: !home.promptsLoading && home.promptCards.length === 0
                        text: "咒语库正在筹备中"
                        textFormat: Text.PlainText
                        font: NRType.footnote
                        color: Brand.secondary
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }
        }
    }

    // The image page's detail sheet, opened by its route.
    Loader {
        id: detailSheet
        source: PageRoutes.url(PageRoutes.ImageDetail)
        onLoaded: {
            item.gen = Qt.binding(() => home.detailGen)
            item.appState = App.appState
            item.draft = App.createDraft
            item.store = App.genStore
        }
    }
    Connections {
        target: detailSheet.item
        ignoreUnknownSignals: true
        function onDismissed() { home.closeDetail() }
    }
    PromptPreviewSheet {
        objectName: "homePromptPreview"
        card: home.previewCard
        onUsed: card => home.usePreview(card)
        onCancelled: home.cancelPreview()
    }
}
