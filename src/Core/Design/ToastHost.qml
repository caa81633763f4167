import QtQuick
import Sorvex

// Draws the one app-wide toast at the top centre of the window. Lay it over
// the whole content. Only error toasts take clicks (one click dismisses).
Item {
    id: root
    anchors.fill: parent
    z: 1000

    // What is drawn stays while the card leaves, so the exit shows the last toast.
    property string shownText: ""
    property bool shownError: false
    readonly property bool up: ToastCenter.active

    Connections {
        target: ToastCenter
        function onCurrentChanged() {
            if (ToastCenter.active) {
                root.shownText = ToastCenter.text
                root.shownError = ToastCenter.isError
            }
        }
    }

    Item {
        id: slot
        width: card.width
        height: card.height
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.up ? 12 : -height - 12
        opacity: root.up ? 1 : 0
        visible: opacity > 0
        Behavior on y {
            NumberAnimation {
                duration: root.up ? NRMotion.toastDuration : 250
                easing.type: root.up ? Easing.BezierSpline : Easing.OutQuad
                easing.bezierCurve: NRMotion.toastCurve
            }
        }
        Behavior on opacity { NumberAnimation { duration: root.up ? 250 : 220; easing.type: Easing.OutQuad } }

        NRShadow {
            width: card.width; height: card.height
            radius: height / 2
            blur: 12
            offsetY: 4
            color: Qt.rgba(0, 0, 0, 0.35)
        }
        Rectangle {
            id: card
            readonly property real maxTextWidth: root.width - 32 - 40
            width: content.implicitWidth + 32
            height: content.implicitHeight + 20
            radius: height / 2
            antialiasing: true
            color: root.shownError ? Brand.danger : Brand.lime
            Accessible.role: Accessible.AlertMessage
            Accessible.name: root.shownText

            Row {
                id: content
                x: 16; y: 10
                spacing: 8
                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    // A new check draws itself; replacing one toast by another keeps it drawn.
                    sourceComponent: root.shownError ? errorIcon : checkIcon
                }
                Text {
                    id: message
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, card.maxTextWidth)
                    text: root.shownText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: NRType.footnote.pixelSize
                    font.weight: Font.Medium
                    color: root.shownError ? "white" : Brand.acidInk
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: root.up && root.shownError
                visible: enabled
                cursorShape: Qt.PointingHandCursor
                onClicked: ToastCenter.dismiss()
                Accessible.role: Accessible.Button
                Accessible.name: root.shownText
            }
        }
    }

    Component { id: checkIcon; DrawnCheckmark {} }
    Component { id: errorIcon; NRIcon { name: "exclamationmark.circle.fill"; size: 14; color: "white" } }
}
