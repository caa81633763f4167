import QtQuick
import Sorvex

// The boards the user keeps on the web site, listed.
AccountListPage { kind: "boards" }
