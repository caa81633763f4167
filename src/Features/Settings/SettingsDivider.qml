import QtQuick
import QtQuick.Layouts
import Sorvex

// The hairline between two rows of a settings card, starting under the titles.
Rectangle {
    Layout.fillWidth: true
    Layout.leftMargin: 54
    implicitHeight: 0.5
    color: Brand.withOpacity(Brand.hairline, 0.4)
}
