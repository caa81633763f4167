import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// The composer's text field: grows from one line to five, then scrolls.
// Return (key down, no repeat) sends while enter-to-send is on and Shift is
// not held; otherwise it breaks the line. Return while an input method is
// composing belongs to the input method. A paste is offered to the owner
// first, which may take it (a long text is never laid out here whole). Focus
// changes are reported; the owner draws the ring and the placeholder.
ScrollView {
    id: root
    property alias text: area.text
    property alias textArea: area
    /// Decides a Return key-down: true when it was taken (sent).
    property var onReturn: (shift, composing, autoRepeat) => false
    property string accessibleName
    property string accessibleDescription
    signal focusReported(bool focused)

    readonly property real lineHeight: fontMetrics.height
    implicitHeight: Math.min(area.implicitHeight, lineHeight * 5 + area.topPadding + area.bottomPadding)
    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    FontMetrics { id: fontMetrics; font: NRType.callout }

    TextArea {
        id: area
        objectName: "chatEditor"
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        font: NRType.callout
        color: Brand.primary
        selectionColor: Brand.withOpacity(Brand.lime, 0.45)
        selectedTextColor: Brand.primary
        topPadding: 8
        bottomPadding: 8
        leftPadding: 0
        rightPadding: 0
        background: null
        Accessible.name: root.accessibleName
        Accessible.description: root.accessibleDescription
        onActiveFocusChanged: root.focusReported(activeFocus)
        Keys.onPressed: event => {
            if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                return
            const shift = (event.modifiers & Qt.ShiftModifier) !== 0
            if (root.onReturn(shift, area.inputMethodComposing, event.isAutoRepeat))
                event.accepted = true
        }
    }
}
