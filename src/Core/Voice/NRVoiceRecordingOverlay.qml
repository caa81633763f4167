import QtQuick
import QtQuick.Layouts
import Sorvex

// What a held press is doing: the time against the 60 s limit, the levels and
// what letting go will do. Two forms: full-screen with the cancel and
// transcribe drop zones (twoZoneMode), or a compact card. It takes no input,
// so the press under it keeps its grab.
Item {
    id: root
    required property NRVoiceFlow flow
    readonly property NRVoiceRecorder recorder: flow.recorder
    readonly property bool starting: flow.step === NRVoiceFlow.Starting
    readonly property int warning: NRVoiceLook.remainingWarning(recorder.elapsed)
    readonly property string clockLine: NRVoiceLook.clockLine(recorder.elapsed)
    readonly property var zoneHint: NRVoiceLook.zoneHint(recorder.zoneEngaged, recorder.armedAction)
    readonly property var cardHint: NRVoiceLook.cardHint(starting, recorder.willTranscribe, recorder.willCancel)
    readonly property var liveText: NRVoiceLook.liveText(starting, recorder.transcript)
    readonly property bool cancelActive: recorder.zoneEngaged && recorder.armedAction === NRVoiceRecorder.Cancel
    readonly property bool transcribeActive: recorder.zoneEngaged && recorder.armedAction === NRVoiceRecorder.Transcribe

    // Full-screen form --------------------------------------------------
    Item {
        id: full
        anchors.fill: parent
        visible: root.flow.twoZoneMode

        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.5) }

        Repeater {
            model: [
                { cancel: true, icon: "xmark", glyph: "", title: "取消", ident: "nrVoiceZoneCancel", label: "取消" },
                { cancel: false, icon: "", glyph: "文", title: "滑到这里 转文字", ident: "nrVoiceZoneTranscribe", label: "转文字" }
            ]
            delegate: Item {
                id: zone
                required property var modelData
                readonly property bool active: modelData.cancel ? root.cancelActive : root.transcribeActive
                objectName: modelData.ident
                anchors.fill: parent

                Rectangle {
                    id: disc
                    width: 400
                    height: 400
                    radius: 200
                    x: (zone.modelData.cancel ? -10 : full.width + 10) - 200
                    y: full.height + 10 - 200
                    color: Qt.rgba(zone.active ? 0.3 : 0.15, zone.active ? 0.3 : 0.15, zone.active ? 0.3 : 0.15, 0.9)
                    border.color: Qt.rgba(1, 1, 1, zone.active ? 0.32 : 0.14)
                    border.width: 0.5
                    function report() {
                        const r = disc.mapToItem(null, 0, 0, 400, 400)
                        if (zone.modelData.cancel)
                            root.flow.cancelZoneFrame = r
                        else
                            root.flow.transcribeZoneFrame = r
                    }
                    onXChanged: report()
                    onYChanged: report()
                    Component.onCompleted: report()
                    Connections {
                        target: root
                        function onWidthChanged() { disc.report() }
                        function onHeightChanged() { disc.report() }
                        function onXChanged() { disc.report() }
                        function onYChanged() { disc.report() }
                    }
                }
                Column {
                    spacing: 4
                    x: (zone.modelData.cancel ? 74 : full.width - 74) - width / 2
                    y: full.height - 152 - height / 2
                    scale: zone.active ? 1.16 : 1
                    Behavior on scale {
                        enabled: !NRDesign.reduceMotion
                        NumberAnimation { duration: NRMotion.pressDuration; easing.type: Easing.BezierSpline; easing.bezierCurve: NRMotion.pressCurve }
                    }
                    Accessible.role: Accessible.StaticText
                    Accessible.name: zone.modelData.label
                    Item {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 24
                        height: 24
                        NRIcon {
                            anchors.centerIn: parent
                            visible: zone.modelData.icon !== ""
                            name: zone.modelData.icon !== "" ? zone.modelData.icon : "xmark"
                            size: 20
                            color: Qt.rgba(1, 1, 1, zone.active ? 1 : 0.8)
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: zone.modelData.glyph !== ""
                            text: zone.modelData.glyph
                            textFormat: Text.PlainText
                            font.pixelSize: NRType.title3.pixelSize
                            font.weight: Font.Bold
                            color: Qt.rgba(1, 1, 1, zone.active ? 1 : 0.8)
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: zone.modelData.title
                        textFormat: Text.PlainText
                        font.pixelSize: NRType.footnote.pixelSize
                        font.weight: zone.modelData.cancel ? Font.Medium : Font.Normal
                        color: Qt.rgba(1, 1, 1, zone.active ? 1 : 0.8)
                    }
                }
            }
        }

        Column {
            id: centre
            objectName: "nrVoiceOverlay"
            spacing: 14
            x: full.width * 0.5 - width / 2
            y: full.height * 0.4 - height / 2
            Accessible.role: Accessible.StaticText
            Accessible.name: NRVoiceLook.overlayLabel(root.recorder.elapsed, root.zoneHint.text)

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                Rectangle {
                    width: bars.implicitWidth + 32
                    height: 40 + 24
                    radius: 18
                    color: Brand.neon
                    Row {
                        id: bars
                        anchors.centerIn: parent
                        height: 40
                        spacing: 2.5
                        Repeater {
                            model: root.recorder.levels
                            delegate: Rectangle {
                                required property real modelData
                                anchors.verticalCenter: parent.verticalCenter
                                width: 2.5
                                radius: 1.25
                                height: Math.max(modelData * 34, 3)
                                color: Brand.neonInk
                                Behavior on height { enabled: !NRDesign.reduceMotion; NumberAnimation { duration: 100; easing.type: Easing.OutQuad } }
                            }
                        }
                    }
                }
                // The tail: a square turned on its corner, its lower half shown.
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 24
                    height: 11
                    y: -0.5
                    clip: true
                    Rectangle {
                        width: 17
                        height: 17
                        rotation: 45
                        x: (24 - 17) / 2
                        y: -17 / 2 - 1
                        color: Brand.neon
                    }
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.clockLine
                textFormat: Text.PlainText
                font.family: NRType.monoLabel.family
                font.pixelSize: NRType.monoLabel.pixelSize
                font.weight: NRType.monoLabel.weight
                font.letterSpacing: NRType.monoTracking
                color: root.warning >= 0 ? Brand.danger : Qt.rgba(1, 1, 1, 0.6)
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.zoneHint.text
                textFormat: Text.PlainText
                font.pixelSize: NRType.callout.pixelSize
                font.weight: Font.Medium
                color: root.zoneHint.danger ? Brand.danger : "white"
            }
        }
    }

    // Card form -----------------------------------------------------------
    Item {
        id: card
        objectName: root.flow.twoZoneMode ? "" : "nrVoiceOverlay"
        visible: !root.flow.twoZoneMode
        anchors.centerIn: parent
        width: Math.min(320, cardColumn.implicitWidth + 40)
        height: cardColumn.implicitHeight + 32
        Accessible.role: Accessible.StaticText
        Accessible.name: NRVoiceLook.overlayLabel(root.recorder.elapsed, root.cardHint.text)

        NRShadow { anchors.fill: parent; radius: 20; color: Qt.rgba(0, 0, 0, 0.18); blur: 24; offsetY: 8 }
        NRGlassCard { anchors.fill: parent; radius: 20 }
        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            anchors.topMargin: 16
            anchors.bottomMargin: 16
            spacing: 12
            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredHeight: 48
                spacing: 3
                Repeater {
                    model: root.recorder.levels
                    delegate: Rectangle {
                        required property real modelData
                        anchors.verticalCenter: parent.verticalCenter
                        width: 3
                        radius: 1.5
                        height: Math.max(modelData * 44, 4)
                        color: root.recorder.willCancel ? Brand.danger : Brand.lime
                    }
                }
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: root.clockLine
                textFormat: Text.PlainText
                font.family: NRType.monoLabel.family
                font.pixelSize: NRType.monoLabel.pixelSize
                font.weight: NRType.monoLabel.weight
                font.letterSpacing: NRType.monoTracking
                color: root.warning >= 0 ? Brand.danger : Brand.secondary
            }
            Text {
                Layout.fillWidth: true
                Layout.maximumWidth: 280
                text: root.liveText.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: NRType.callout.pixelSize
                color: root.liveText.primary ? Brand.primary : Brand.secondary
            }
            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: 6
                NRIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.cardHint.icon
                    size: 13
                    color: root.cardHint.danger ? Brand.danger : Brand.secondary
                }
                Text {
                    text: root.cardHint.text
                    textFormat: Text.PlainText
                    font.pixelSize: NRType.footnote.pixelSize
                    font.weight: Font.Medium
                    color: root.cardHint.danger ? Brand.danger : Brand.secondary
                }
            }
        }
    }
}
