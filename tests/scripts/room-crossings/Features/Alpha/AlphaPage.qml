import QtQuick

// BetaCard { } in a comment, and "BetaCard { }" in a string, are no use.
Item {
    readonly property string caption: "BetaCard { }"
    BetaCard { }
}
