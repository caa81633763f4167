import QtQuick
import Sorvex

// The inline player of a task result. It never starts by itself: a tap plays
// and pauses. The card makes it only while its frame is on screen.
VideoClipPlayer {
    objectName: "inlinePlayer"
}
