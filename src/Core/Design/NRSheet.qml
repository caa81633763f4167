import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Sorvex

// The frame of every sheet: a modal card over a scrim, centred in the window
// and sized between its minimum and ideal size (keeping 40 points clear of the
// window's edges where it can), with an optional title bar. Escape closes it.
// When it opens it takes the keyboard focus and hands it to
// `initialFocusItem`, or else to the first enabled text field of its content.
//
// Its content (the default property, a component) is created the first time
// the sheet opens, so a sheet never opened costs nothing; with
// `freshEachOpen` it is created anew for every opening and dropped when the
// sheet has closed. Any way of closing it emits `dismissed`.
//
//     NRSheet {
//         title: "负面提示词"
//         buttonTitle: "完成"
//         visible: page.editingNegative
//         onDismissed: page.editingNegative = false
//         ColumnLayout { anchors.fill: parent; … }
//     }
Popup {
    id: root

    property string title
    /// A text button in the title bar ("完成", "取消", "关闭"); none when empty. It closes the sheet.
    property string buttonTitle
    property bool buttonOnLeading: false
    /// The round glass close button at the leading end of the title bar.
    property bool closeButton: false
    readonly property bool hasTitleBar: title !== "" || buttonTitle !== "" || closeButton
    /// The title bar's height (none without one): a sheet sized to its content adds it.
    readonly property real titleBarHeight: hasTitleBar ? 52 : 0
    /// A click on the scrim closes the sheet too.
    property bool closeOnOutsideClick: false

    property real minimumWidth: 480
    property real minimumHeight: 380
    property real idealWidth: 560
    property real idealHeight: 560

    /// The page backdrop behind the content (as the sign-in screen's), instead of the plain fill.
    property bool aurora: false
    property bool freshEachOpen: false
    /// Whether the first text field takes the focus when no `initialFocusItem` is named.
    property bool focusFirstField: true
    property Item initialFocusItem: null

    default property Component content
    /// The content's item while it exists.
    readonly property alias contentLoaded: body.item

    signal dismissed()

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: closeOnOutsideClick ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.CloseOnEscape
    padding: 0
    anchors.centerIn: parent
    width: parent ? Math.max(Math.min(idealWidth, parent.width - 40), Math.min(minimumWidth, parent.width)) : idealWidth
    height: parent ? Math.max(Math.min(idealHeight, parent.height - 40), Math.min(minimumHeight, parent.height))
                   : idealHeight

    onAboutToShow: body.active = true
    onOpened: {
        root.contentItem.forceActiveFocus()
        const target = root.initialFocusItem !== null ? root.initialFocusItem
                     : root.focusFirstField ? root.firstField(body.item) : null
        if (target !== null)
            target.forceActiveFocus(Qt.PopupFocusReason)
    }
    onClosed: {
        if (root.freshEachOpen)
            body.active = false
        root.dismissed()
    }

    // The first visible, enabled, editable text input in `item`, depth first.
    function firstField(item) {
        if (item === null || !item.visible || !item.enabled)
            return null
        if (item instanceof TextInput || (item instanceof TextEdit && !item.readOnly))
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = root.firstField(item.children[i])
            if (found !== null)
                return found
        }
        return null
    }

    T.Overlay.modal: Rectangle { color: Brand.scrim }

    background: Rectangle {
        id: surface
        radius: 18
        color: Brand.windowBackground
        border.width: 0.5
        border.color: Brand.hairline
        Loader {
            anchors.fill: parent
            anchors.margins: 1
            active: root.aurora && root.visible
            sourceComponent: AuroraBackground {
                spotlight: false
                // Rounded like the sheet where the renderer can mask.
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.effect: OpacityMask {
                    maskSource: Rectangle { width: surface.width - 2; height: surface.height - 2; radius: surface.radius - 1 }
                }
            }
        }
    }

    // The first view of `item` that scrolls up and down, depth first: what
    // the wheel scrolls where the pointer is over nothing that takes it.
    function scrollingView(item) {
        if (item === null || !item.visible)
            return null
        if (item instanceof Flickable && item.contentHeight > item.height + 0.5)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = root.scrollingView(item.children[i])
            if (found !== null)
                return found
        }
        return null
    }

    contentItem: FocusScope {
        // Wherever the pointer is over the sheet (its title bar, a margin, a
        // picture that lets the wheel by), the wheel scrolls its content, so
        // that what lies below, its buttons too, is always within reach.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: wheel => {
                const view = root.scrollingView(body.item)
                if (view === null) {
                    wheel.accepted = false
                    return
                }
                const step = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y / 120 * 60
                const top = view.originY
                const bottom = view.originY + view.contentHeight - view.height
                view.contentY = Math.max(top, Math.min(bottom, view.contentY - step))
            }
        }
        Item {
            id: titleBar
            visible: root.hasTitleBar
            width: parent.width
            height: root.titleBarHeight

            NRGlassCloseButton {
                visible: root.closeButton
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                onClicked: root.close()
            }
            Text {
                anchors.centerIn: parent
                width: parent.width - 2 * Math.max(textButton.width + 28, 64)
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: root.title
                textFormat: Text.PlainText
                font: NRType.headline
                color: Brand.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            NRPressableButton {
                id: textButton
                visible: root.buttonTitle !== ""
                anchors.verticalCenter: parent.verticalCenter
                x: root.buttonOnLeading ? 8 : parent.width - width - 8
                implicitWidth: buttonText.implicitWidth + 24
                implicitHeight: 32
                Accessible.name: root.buttonTitle
                onClicked: root.close()
                contentItem: Item {
                    Text {
                        id: buttonText
                        anchors.centerIn: parent
                        text: root.buttonTitle
                        textFormat: Text.PlainText
                        font: NRType.withWeight(NRType.callout, Font.DemiBold)
                        color: Brand.lime
                    }
                }
            }
            // One device pixel: a half-pixel line at a half-pixel position is snapped away.
            Rectangle {
                visible: !root.aurora
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Brand.hairline
            }
        }

        Loader {
            id: body
            anchors.top: titleBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            active: false
            focus: true
            sourceComponent: root.content
        }
    }
}
