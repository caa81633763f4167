import QtQuick
import QtQuick.Layouts
import Sorvex

// One action of the glass action bar; disabled actions keep their tone at 40 %.
NRPressableButton {
    id: root
    property string title
    property string tone: "normal"
    Accessible.name: title
    opacity: enabled ? 1 : 0.4
    Layout.fillWidth: true
    // Room around the title, so that a bar sized by its actions keeps them apart.
    implicitWidth: Math.max(64, face.implicitWidth + 24)
    implicitHeight: face.implicitHeight
    contentItem: NRGlassActionLabel { id: face; icon: root.icon.name; title: root.title; tone: root.tone }
}
