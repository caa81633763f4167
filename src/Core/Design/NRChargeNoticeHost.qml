import QtQuick
import QtQuick.Templates as T
import Sorvex

// Draws the current credit-charge notice as a glass card a little above the
// middle of the content, over whatever the window shows (sheets, menus, their
// dim layers and the toast included). Lay it over the whole content. It
// never takes a click.
Item {
    id: root
    anchors.fill: parent
    enabled: false // clicks, hover and scroll pass through

    // Follows the centre once made: a host made for a notice already up
    // brings it in as if it had just come.
    property bool up: false
    property bool appeared: false
    property string shownTitle
    property string shownHeadline
    property bool shownDemo: false

    function take() {
        if (ChargeNoticeCenter.active) {
            root.shownTitle = ChargeNoticeCenter.title
            root.shownHeadline = ChargeNoticeCenter.headline
            root.shownDemo = ChargeNoticeCenter.demo
        }
    }
    Connections {
        target: ChargeNoticeCenter
        function onCurrentChanged() { root.take() }
    }
    Component.onCompleted: {
        take()
        up = Qt.binding(() => ChargeNoticeCenter.active)
    }
    onUpChanged: {
        if (up && !NRDesign.reduceMotion)
            appearTimer.restart()
    }
    // The entrance starts on the frame after the card is inserted.
    Timer { id: appearTimer; interval: 0; onTriggered: root.appeared = true }

    // Drawn in the window's overlay, where sheets and menus are, in a popup
    // of its own stacked over theirs and the toast's, placed over this host
    // (below the window's menu bar). The popup has no size and its content
    // takes no input, so nothing of it blocks a click.
    T.Popup {
        id: layer
        parent: root
        z: 1001
        x: 0
        y: 0
        width: 0
        height: 0
        padding: 0
        enabled: false
        modal: false
        dim: false
        focus: false
        closePolicy: T.Popup.NoAutoClose
        visible: root.up || stage.opacity > 0

        Item {
            id: stage
            width: root.width
            height: root.height
            opacity: root.up ? 1 : 0
            visible: opacity > 0
            onVisibleChanged: if (!visible) root.appeared = false
            Behavior on opacity {
                NumberAnimation {
                    duration: root.up ? NRMotion.noticeDuration : 250
                    easing.type: root.up ? Easing.BezierSpline : Easing.OutQuad
                    easing.bezierCurve: NRMotion.noticeCurve
                }
            }
            // Scaled about the middle of the window, so a smaller card also sits nearer the middle.
            scale: NRDesign.reduceMotion || root.appeared ? 1 : 0.92
            transform: Translate { y: NRDesign.reduceMotion || root.appeared ? 0 : 18 }
            Behavior on scale {
                enabled: root.appeared
                NumberAnimation { duration: NRMotion.noticeCardDuration; easing.type: Easing.BezierSpline; easing.bezierCurve: NRMotion.noticeCardCurve }
            }

            Item {
                id: cardBox
                width: Math.min(340, root.width)
                height: row.implicitHeight + 24
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -96
                Accessible.role: Accessible.StaticText
                Accessible.name: ChargeNoticeCenter.accessibleLabel

                NRShadow {
                    anchors.fill: parent
                    radius: 20
                    blur: 18
                    offsetY: 8
                    color: Qt.rgba(0, 0, 0, 0.25)
                }
                // Opaque under the glass: over a sheet the glass finds no
                // backdrop of the page and would let the sheet show through.
                Rectangle { anchors.fill: parent; radius: 20; color: Brand.windowBackground; antialiasing: true }
                NRGlassCard { anchors.fill: parent; radius: 20 }
                Row {
                    id: row
                    x: 16; y: 12
                    width: parent.width - 32
                    spacing: 12
                    Rectangle {
                        width: 34; height: 34; radius: 17
                        anchors.verticalCenter: parent.verticalCenter
                        color: root.shownDemo ? Brand.withOpacity(Brand.primary, 0.12) : Brand.lime
                        NRIcon {
                            anchors.centerIn: parent
                            size: 15
                            name: root.shownDemo ? "theatermask.and.paintbrush.fill" : "bolt.fill"
                            color: root.shownDemo ? Brand.primary : Brand.acidInk
                        }
                    }
                    Column {
                        width: parent.width - 34 - 12
                        spacing: 2
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            text: root.shownTitle.toUpperCase()
                            textFormat: Text.PlainText
                            font.family: NRType.monoLabel.family
                            font.pixelSize: NRType.monoLabel.pixelSize
                            font.weight: NRType.monoLabel.weight
                            font.letterSpacing: NRType.monoTracking
                            color: Brand.secondary
                        }
                        Text {
                            width: parent.width
                            text: root.shownHeadline
                            textFormat: Text.PlainText
                            font: NRType.headline
                            color: Brand.primary
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            text: ChargeNoticeCenter.sublineText
                            textFormat: Text.PlainText
                            font.pixelSize: NRType.caption2Size
                            color: Brand.secondary
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
