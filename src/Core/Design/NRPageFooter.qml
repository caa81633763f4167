import QtQuick
import QtQuick.Controls.Basic
import Sorvex

// What stands under a list that pages: the spinner while its next page loads,
// or why that page failed with "重试" (a failed page is asked for again only
// when the user says so). Nothing otherwise.
Item {
    id: root
    property bool loading: false
    /// Why the next page failed; "" when it did not.
    property string failure: ""
    /// Space under what it shows.
    property real bottomPadding: 16
    signal retry()

    readonly property bool failed: !loading && failure !== ""
    implicitHeight: loading ? spinner.implicitHeight + 24
                  : failed ? failedColumn.implicitHeight + 16 + bottomPadding : bottomPadding

    BusyIndicator {
        id: spinner
        objectName: "pageFooterSpinner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        visible: root.loading
        running: visible
        palette.dark: Brand.lime
        Accessible.name: "加载中"
    }

    Column {
        id: failedColumn
        objectName: "pageFooterFailed"
        y: 16
        width: root.width
        visible: root.failed
        spacing: 10
        NRFailureText {
            objectName: "pageFooterFailure"
            width: Math.min(implicitWidth, parent.width - 32)
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.failure
        }
        NRRetryButton {
            objectName: "pageFooterRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            onClicked: root.retry()
        }
    }
}
