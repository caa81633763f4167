import QtQuick
import QtQuick.Templates as T
import Sorvex

// Draws the one app-wide toast at the top centre of the window, over
// whatever the window shows: sheets, menus and their dim layers included.
// Lay it over the whole content. Only error toasts take clicks (one click
// dismisses).
Item {
    id: root
    anchors.fill: parent

    // What is drawn stays while the card leaves, so the exit shows the last toast.
    property string shownText: ""
    property bool shownError: false
    // Follows the centre once made: a host made for a toast already up
    // brings it in as if it had just come.
    property bool up: false

    function take() {
        if (ToastCenter.active) {
            root.shownText = ToastCenter.text
            root.shownError = ToastCenter.isError
        }
    }
    Connections {
        target: ToastCenter
        function onCurrentChanged() { root.take() }
    }
    Component.onCompleted: {
        take()
        up = Qt.binding(() => ToastCenter.active)
    }

    // Sheets and menus are popups, drawn in the window's overlay above all
    // content: the card is drawn there too, in a popup of its own stacked
    // over theirs (the charge notice's comes above it). The popup is placed
    // at this host's corner, so the card keeps below what lies outside the
    // content (the window's menu bar). It has no size, so that it blocks no
    // click beside or under a card that takes none; an error card's own
    // click goes to it even past a modal sheet.
    T.Popup {
        id: layer
        parent: root
        z: 1000
        x: 0
        y: 0
        width: 0
        height: 0
        padding: 0
        modal: false
        dim: false
        focus: false
        closePolicy: T.Popup.NoAutoClose
        visible: root.up || slot.opacity > 0
        Item {
            id: slot
            width: card.width
            height: card.height
            x: (root.width - width) / 2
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
                        // Made with the first toast. A new check draws itself;
                        // replacing one toast by another keeps it drawn.
                        active: root.shownText !== ""
                        sourceComponent: root.shownError ? errorIcon : checkIcon
                    }
                    Text {
                        id: message
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, card.maxTextWidth)
                        text: NRDesign.drawableText(root.shownText)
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
    }

    // By file name, so that the shapes module it draws with loads with the
    // first check rather than with the window.
    Component { id: checkIcon; Loader { source: Qt.resolvedUrl("DrawnCheckmark.qml") } }
    // A white disc on the red card, its mark in the card's red.
    Component { id: errorIcon; NRIcon { name: "exclamationmark.circle.fill"; size: 14; color: "white"; markColor: Brand.danger } }
}
