import QtQuick
import Sorvex

// Where the prompt polish run and its sheet attach to the page.
Item {
    id: root
    required property CreatePageController page
    required property var draft
    required property var appState
    function run() {}
}
