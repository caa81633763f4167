import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// One structured action of a reply, under its text: the draft card, a simple
// card (drama, navigation, balance, no works), or a result card. The card
// reports taps through its signals and does nothing else itself; `card` is
// the action as CopilotCardKit.describe shows it.
Item {
    id: root
    property var card: ({})
    property GenerationStore genStore: null
    property bool demo: false
    property Item viewport: null
    readonly property string kind: card && card.card ? card.card : ""

    /// A simple card was tapped.
    signal tapped()
    signal ratioChanged(string prompt, string ratio)
    signal repolish(string prompt)
    signal generate(string prompt, string ratio)
    /// "去创作台调整", with the ratio the card shows.
    signal adjust(string prompt, string ratio)
    signal openMedia(string kind, string location, string prompt)

    implicitWidth: 560
    implicitHeight: body.item ? body.item.implicitHeight : 0

    Loader {
        id: body
        width: parent.width
        sourceComponent: {
            switch (root.kind) {
            case "draft": return draftCard
            case "simple": return simpleCard
            case "works": return worksCard
            case "taskResult": return taskCard
            case "generation": return generationCard
            }
            return null
        }
    }

    Component {
        id: simpleCard
        NRPressableButton {
            objectName: "simpleCard"
            implicitWidth: 560
            implicitHeight: simpleRow.implicitHeight + 24
            Accessible.name: root.card.title
            onClicked: root.tapped()
            background: Rectangle {
                radius: 16
                color: Brand.withOpacity(Brand.lime, 0.1)
                border.color: Brand.withOpacity(Brand.lime, 0.35)
                border.width: 1
            }
            contentItem: Item {
                Row {
                    id: simpleRow
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 28
                    spacing: 10
                    NREmoji {
                        id: simpleIcon
                        anchors.verticalCenter: parent.verticalCenter
                        emoji: root.card.icon
                        size: NRType.bodySize + 2
                        color: Brand.lime
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: simpleRow.width - simpleIcon.width - trailing.width - 20
                        spacing: 2
                        Text {
                            objectName: "simpleTitle"
                            width: parent.width
                            text: root.card.title
                            textFormat: Text.PlainText
                            font.pixelSize: NRType.footnote.pixelSize
                            font.weight: Font.Medium
                            color: Brand.primary
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "simpleSubtitle"
                            visible: root.card.subtitle !== ""
                            width: parent.width
                            text: root.card.subtitle
                            textFormat: Text.PlainText
                            font.pixelSize: NRType.caption2Size
                            color: Brand.secondary
                            elide: Text.ElideRight
                        }
                    }
                    Text {
                        id: trailing
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.card.trailing
                        textFormat: Text.PlainText
                        font: NRType.monoLabel
                        color: Brand.lime
                    }
                }
            }
        }
    }

    Component {
        id: draftCard
        Column {
            id: draft
            objectName: "draftCard"
            spacing: 8
            CopilotDraftCardState {
                id: draftState
                prompt: root.card.prompt
                ratio: root.card.ratio
                note: root.card.note
                onRatioChosen: (prompt, ratio) => root.ratioChanged(prompt, ratio)
                onGenerateRequested: (prompt, ratio) => root.generate(prompt, ratio)
                onAdjustRequested: (prompt, ratio) => root.adjust(prompt, ratio)
                onRepolishRequested: prompt => root.repolish(prompt)
            }
            Item {
                width: draft.width
                height: panel.implicitHeight + 24
                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: Brand.withOpacity(Brand.lime, 0.1)
                    border.color: Brand.withOpacity(Brand.lime, 0.35)
                    border.width: 1
                }
                CopilotTintEdge { height: parent.height; cornerRadius: 16 }
                Column {
                    id: panel
                    x: 14
                    y: 12
                    width: parent.width - 28
                    spacing: 12
                    Row {
                        spacing: 10
                        NREmoji {
                            anchors.verticalCenter: parent.verticalCenter
                            emoji: "🎨"
                            size: NRType.bodySize + 2
                            color: Brand.lime
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                objectName: "draftHeading"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                text: draftState.heading
                                textFormat: Text.PlainText
                                font.pixelSize: NRType.footnote.pixelSize
                                font.weight: Font.Medium
                                color: Brand.primary
                            }
                            Text {
                                objectName: "draftNote"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                visible: draftState.note !== ""
                                width: Math.min(implicitWidth, panel.width - 40)
                                text: draftState.note
                                textFormat: Text.PlainText
                                font.pixelSize: NRType.caption2Size
                                color: Brand.secondary
                                elide: Text.ElideRight
                            }
                        }
                    }
                    Row {
                        spacing: 8
                        NRPressableButton {
                            objectName: "draftGenerate"
                            implicitWidth: generateRow.implicitWidth + 24
                            implicitHeight: Math.max(36, generateRow.implicitHeight + 16)
                            Accessible.name: "立即生成"
                            onClicked: draftState.generate()
                            background: Rectangle { radius: height / 2; color: Brand.lime }
                            contentItem: Item {
                                Row {
                                    id: generateRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "sparkles"; size: 13; color: Brand.acidInk }
                                    Text {
                                        text: "立即生成"
                                        font.pixelSize: NRType.footnote.pixelSize
                                        font.weight: Font.DemiBold
                                        color: Brand.acidInk
                                    }
                                }
                            }
                        }
                        NRPressableButton {
                            objectName: "draftAdjust"
                            implicitWidth: adjustText.implicitWidth + 24
                            implicitHeight: Math.max(36, adjustText.implicitHeight + 16)
                            Accessible.name: "去创作台调整"
                            onClicked: draftState.adjust()
                            background: Rectangle {
                                radius: height / 2
                                color: Brand.withOpacity(Brand.primary, 0.06)
                                border.color: Brand.hairline
                                border.width: 1
                            }
                            contentItem: Item {
                                Text {
                                    id: adjustText
                                    anchors.centerIn: parent
                                    text: "去创作台调整"
                                    font.pixelSize: NRType.footnote.pixelSize
                                    font.weight: Font.Medium
                                    color: Brand.primary
                                }
                            }
                        }
                    }
                }
            }
            Item {
                width: draft.width
                height: chipRow.implicitHeight
                Row {
                    id: chipRow
                    spacing: 8
                    Repeater {
                        model: draftState.chips
                        delegate: NRPressableButton {
                            id: chip
                            required property var modelData
                            objectName: "ratioChip-" + modelData.ratio
                            implicitWidth: chipText.implicitWidth + 24
                            implicitHeight: Math.max(36, chipText.implicitHeight + 16)
                            Accessible.name: modelData.accessibleName
                            Accessible.checkable: true
                            Accessible.checked: modelData.marked
                            onClicked: draftState.chooseRatio(modelData.ratio)
                            background: Rectangle {
                                radius: height / 2
                                color: chip.modelData.marked ? Brand.lime : Brand.withOpacity(Brand.primary, 0.08)
                            }
                            contentItem: Item {
                                Text {
                                    id: chipText
                                    anchors.centerIn: parent
                                    text: chip.modelData.ratio
                                    font.pixelSize: NRType.footnote.pixelSize
                                    font.weight: Font.DemiBold
                                    color: chip.modelData.marked ? Brand.acidInk : Brand.primary
                                }
                            }
                        }
                    }
                }
                NRPressableButton {
                    objectName: "draftRepolish"
                    anchors.right: parent.right
                    implicitWidth: repolishRow.implicitWidth + 24
                    implicitHeight: Math.max(36, repolishRow.implicitHeight + 16)
                    Accessible.name: "再润色一次"
                    onClicked: draftState.repolish()
                    contentItem: Item {
                        Row {
                            id: repolishRow
                            anchors.centerIn: parent
                            spacing: 4
                            NRIcon { anchors.verticalCenter: parent.verticalCenter; name: "arrow.triangle.2.circlepath"; size: 13; color: Brand.lime }
                            Text {
                                text: "再润色一次"
                                font.pixelSize: NRType.footnote.pixelSize
                                font.weight: Font.Medium
                                color: Brand.lime
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: worksCard
        QueryWorksCard {
            items: root.card.items
            onOpen: (kind, location, prompt) => root.openMedia(kind, location, prompt)
        }
    }

    Component {
        id: taskCard
        TaskResultCard {
            status: root.card.status
            images: root.card.images
            videoUrl: root.card.videoUrl
            thumb: root.card.thumb
            viewport: root.viewport
            onOpen: (kind, location, prompt) => root.openMedia(kind, location, prompt)
        }
    }

    Component {
        id: generationCard
        CopilotGenerationCard {
            prompt: root.card.prompt
            ratio: root.card.ratio
            model: root.card.model
            taskId: root.card.taskId === undefined ? null : root.card.taskId
            genStore: root.genStore
            demo: root.demo
            viewport: root.viewport
            onOpen: (kind, location, prompt) => root.openMedia(kind, location, prompt)
        }
    }
}
