import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// A value with a minus and a plus button beside it. The rules of a step and when each button is on belong to the
// form; the stepper shows the value and passes the presses on.
RowLayout {
    id: stepper
    required property string valueText
    required property string decreaseName
    required property string increaseName
    property bool canDecrease: true
    property bool canIncrease: true
    signal stepped(int direction)
    readonly property Style style: Style {}

    spacing: 4
    Layout.preferredWidth: 140
    Label {
        text: stepper.valueText
        font.pixelSize: stepper.style.subheadlineSize
        horizontalAlignment: Text.AlignRight
        Layout.fillWidth: true
    }
    MiniButton {
        text: "−"
        textSize: 12
        implicitWidth: 22
        implicitHeight: 20
        Accessible.name: stepper.decreaseName
        enabled: stepper.canDecrease
        onClicked: stepper.stepped(-1)
    }
    MiniButton {
        text: "+"
        textSize: 12
        implicitWidth: 22
        implicitHeight: 20
        Accessible.name: stepper.increaseName
        enabled: stepper.canIncrease
        onClicked: stepper.stepped(1)
    }
}
