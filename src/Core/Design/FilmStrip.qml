import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A band of small square tiles, one per item, to choose what the stage
// shows. The caller owns the selection: it binds `selection` and applies
// `selectionRequested`. `model` is a list model with a role named `keyRole`
// and an indexOfId(key) function; `tile` draws one tile and reads the
// entry's `entryModel` and `selected` through its parent.
Item {
    id: root
    property var model
    property string keyRole: "frameId"
    property string selection
    property Component tile
    /// The accessible name of an entry, from its model data.
    property var accessibleNameFor: entryModel => ""
    signal selectionRequested(string key)
    /// After a tap has selected the item (also when it was selected already).
    signal tapped(int index, string key)

    implicitHeight: 76

    /// The tile item of `key` while it is built (for the flight to the stage), else null.
    function tileItem(key: string): Item {
        const row = root.model ? root.model.indexOfId(key) : -1
        const entry = row >= 0 ? list.itemAtIndex(row) : null
        return entry ? entry.face : null
    }

    readonly property var selectionSpringCurve: NRDesign.springCurve(0.3, 0.7)
    readonly property int selectionSpringDuration: NRDesign.springDuration(0.3, 0.7)

    Rectangle { anchors.fill: parent; color: Brand.stripBand }

    ListView {
        id: list
        objectName: "filmStripList"
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 8
        leftMargin: 16
        rightMargin: 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalFlick
        model: root.model
        delegate: Item {
            id: entry
            required property int index
            required property var model
            // A page may set `keyRole` after `model`: until then a row has no key.
            readonly property string key: model[root.keyRole] ?? ""
            readonly property bool selected: key === root.selection
            readonly property alias face: button
            width: 60
            height: ListView.view.height

            AbstractButton {
                id: button
                anchors.centerIn: parent
                width: 60
                height: 60
                padding: 0
                scale: entry.selected ? 1.08 : 1.0
                Behavior on scale {
                    NumberAnimation {
                        duration: root.selectionSpringDuration
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: root.selectionSpringCurve
                    }
                }
                Accessible.name: root.accessibleNameFor(entry.model) ?? ""
                Accessible.selected: entry.selected
                background: null
                contentItem: RoundedClip {
                    radius: 12
                    Loader {
                        readonly property var entryModel: entry.model
                        readonly property bool selected: entry.selected
                        anchors.fill: parent
                        sourceComponent: root.tile
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: "transparent"
                    border.width: entry.selected ? 2 : 1
                    border.color: entry.selected ? Brand.lime : Brand.hairline
                    antialiasing: true
                }
                onClicked: {
                    root.selectionRequested(entry.key)
                    root.tapped(entry.index, entry.key)
                }
            }
        }
    }

    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentX"
        duration: 300
        easing.type: Easing.InOutQuad
    }

    // A new selection (by a tap or by the caller) scrolls its tile to the
    // middle; none leaves the row where it is. Not on first show, nor in a
    // strip not laid out yet (a page made before its loader sizes it), where
    // the middle of no width would leave the row scrolled.
    onSelectionChanged: {
        const row = root.model && root.selection !== "" ? root.model.indexOfId(root.selection) : -1
        if (row < 0 || list.width <= 0)
            return
        scrollAnimation.stop()
        const from = list.contentX
        list.positionViewAtIndex(row, ListView.Center)
        const to = list.contentX
        if (from === to)
            return
        list.contentX = from
        scrollAnimation.from = from
        scrollAnimation.to = to
        scrollAnimation.start()
    }
}
