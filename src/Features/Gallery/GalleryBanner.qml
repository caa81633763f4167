import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvex

// The banner above the for-you feed: for a guest, why popular works show and
// the way to sign in; signed in, what the feed is based on and "换一批".
Item {
    id: root
    required property GalleryPageController page
    implicitHeight: page.guestBanner ? guest.implicitHeight : member.implicitHeight

    // Guest form, on a glass card.
    Item {
        id: guest
        visible: root.page.guestBanner
        x: 16
        width: root.width - 32
        implicitHeight: guestRow.implicitHeight + 24
        height: implicitHeight
        NRGlassCard { anchors.fill: parent; radius: 20 }
        RowLayout {
            id: guestRow
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            NRIcon {
                Layout.preferredWidth: 26
                name: root.page.bannerIcon
                size: 16
                color: Brand.lime
            }
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "bannerGuestText"
                    width: parent.width
                    text: root.page.bannerText
                    textFormat: Text.PlainText
                    font: NRType.callout
                    color: Brand.primary
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: "登录后广场会更懂你"
                    textFormat: Text.PlainText
                    font: NRType.footnote
                    color: Brand.secondary
                    elide: Text.ElideRight
                }
            }
            NRPressableButton {
                objectName: "bannerSignIn"
                Accessible.name: "去登录"
                implicitWidth: signInText.implicitWidth + 28
                implicitHeight: signInText.implicitHeight + 16
                onClicked: root.page.goSignIn()
                background: Rectangle { radius: height / 2; color: Brand.lime }
                contentItem: Item {
                    Text {
                        id: signInText
                        anchors.centerIn: parent
                        text: "去登录"
                        textFormat: Text.PlainText
                        font.pixelSize: NRType.captionSize + 1
                        font.weight: Font.Bold
                        color: Brand.acidInk
                    }
                }
            }
        }
    }

    // Signed-in form, without a card.
    RowLayout {
        id: member
        visible: !root.page.guestBanner
        x: 16
        width: root.width - 32
        implicitHeight: Math.max(hint.implicitHeight, refresh.implicitHeight) + 16
        height: implicitHeight
        spacing: 12
        NRIcon {
            Layout.preferredWidth: 26
            name: root.page.bannerIcon
            size: 16
            color: Brand.lime
        }
        Text {
            id: hint
            objectName: "bannerText"
            Layout.fillWidth: true
            text: root.page.bannerText
            textFormat: Text.PlainText
            font: NRType.footnote
            color: Brand.secondary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        NRPressableButton {
            id: refresh
            objectName: "bannerRefresh"
            Accessible.name: "换一批"
            enabled: root.page.canRefreshForYou
            opacity: enabled ? 1 : 0.5
            implicitWidth: refreshRow.implicitWidth + 24
            implicitHeight: refreshRow.implicitHeight + 16
            onClicked: root.page.refreshForYou()
            background: Item {
                NRGlassCapsule { anchors.fill: parent }
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: "transparent"
                    border.width: 1
                    border.color: Brand.withOpacity(Brand.lime, 0.35)
                }
            }
            contentItem: Item {
                Row {
                    id: refreshRow
                    anchors.centerIn: parent
                    spacing: 6
                    NRIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow.triangle.2.circlepath"
                        size: 11
                        color: Brand.lime
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "换一批"
                        textFormat: Text.PlainText
                        font.pixelSize: NRType.footnote.pixelSize
                        font.weight: Font.Medium
                        color: Brand.lime
                    }
                }
            }
        }
    }
}
