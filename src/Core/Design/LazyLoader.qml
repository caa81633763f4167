import QtQuick

// Loads `file` the first time `shown` is true and keeps it from then on (a
// hub's tab page, a sheet, a window part). Until then nothing of it exists,
// not even its types, which a Loader with an inline component would load
// with the file that holds it. `properties` are given to the item once, when
// it is made. `file` must be absolute: Qt.resolvedUrl("Page.qml") where it is
// set (a relative one would be taken relative to this file).
Loader {
    id: root
    property bool shown: false
    property url file
    property var properties: ({})
    readonly property bool made: status !== Loader.Null

    function make() {
        if (shown && !made && file.toString() !== "")
            setSource(file, properties)
    }
    onShownChanged: make()
    onFileChanged: make()
    Component.onCompleted: make()
}
