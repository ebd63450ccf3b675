import QtQuick
import QtQuick.Templates as T
import Tidemark

// The ring a control shows while it has keyboard focus: drawn around its parent, the control.
Rectangle {
    required property T.Control control
    readonly property Style style: Style {}

    anchors.fill: parent
    anchors.margins: -2
    z: 10
    radius: 5
    color: "transparent"
    border.width: 2
    border.color: style.accent
    visible: control.visualFocus === true
}
