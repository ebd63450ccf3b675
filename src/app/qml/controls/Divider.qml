import QtQuick
import QtQuick.Layouts
import Tidemark

// A hairline between two sections of a column.
Rectangle {
    readonly property Style style: Style {}

    Layout.fillWidth: true
    implicitHeight: 1
    color: style.faded(style.secondary, 0.25)
}
