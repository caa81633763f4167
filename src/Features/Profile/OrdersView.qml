import QtQuick
import Sorvex

// The recharge orders, listed.
AccountListPage { kind: "orders" }
