import QtQuick
import Sorvex

// Why a list or page could not load ("网络连接失败…"), in words: centred,
// wrapped, in the danger colour. Screen readers read it: a plain Text takes
// its accessible name once, while the failure has not arrived yet.
Text {
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    font: NRType.footnote
    color: Brand.danger
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
