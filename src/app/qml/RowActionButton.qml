import QtQuick
import QtQuick.Controls

// The plain button of a checklist row: its text in its colour on the same colour, faded.
AbstractButton {
    id: control
    property color tint: "gray"
    property real backgroundOpacity: 0.18
    property bool heavy: false

    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    implicitWidth: label.implicitWidth + 8
    implicitHeight: label.implicitHeight + 4
    contentItem: Label {
        id: label
        Accessible.ignored: true
        text: control.text
        color: control.tint
        font.pixelSize: 9
        font.weight: control.heavy ? Font.Bold : Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 3
        color: Qt.rgba(control.tint.r, control.tint.g, control.tint.b, control.down ? 0.35 : control.backgroundOpacity)
    }
    FocusRing {
        control: control
    }
}
