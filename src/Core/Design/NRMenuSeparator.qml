import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// A hairline between groups of rows in an `NRMenu` (before a destructive
// row, for instance), inset like the rows' plates.
MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    leftPadding: 10
    rightPadding: 10
    contentItem: Rectangle {
        implicitWidth: 120
        implicitHeight: 1
        color: Brand.hairline
    }
}
