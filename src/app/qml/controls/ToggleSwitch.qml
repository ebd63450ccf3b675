import QtQuick
import QtQuick.Controls
import Tidemark

// A switch whose state reads at a glance: an accent track with the knob on the right when on, a grey track with
// the knob on the left when off.
Switch {
    id: control
    readonly property Style style: Style {}

    hoverEnabled: true
    indicator: Rectangle {
        implicitWidth: 36
        implicitHeight: 20
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        opacity: control.enabled ? 1 : 0.45
        color: control.checked ? control.style.accentFill : control.style.faded(control.style.secondary,
                                                                                 control.hovered ? 0.55 : 0.4)
        Rectangle {
            width: 16
            height: 16
            radius: 8
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "white"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.12)
            Behavior on x {
                NumberAnimation {
                    duration: 120
                }
            }
        }
    }
    contentItem: Label {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.style.text
        verticalAlignment: Text.AlignVCenter
    }
}
