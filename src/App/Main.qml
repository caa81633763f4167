import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    width: 1320
    height: 860
    minimumWidth: 1180
    minimumHeight: 760
    visible: true
    title: "Sorvex"
}
