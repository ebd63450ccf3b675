import QtQuick
import QtQuick.Controls
import Tidemark

// A check box whose state reads at a glance: an accent square with a white tick when checked, an empty outlined
// square otherwise; faded when disabled.
CheckBox {
    id: control
    readonly property Style style: Style {}

    hoverEnabled: true
    spacing: 0
    indicator: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        x: control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 4
        opacity: control.enabled ? 1 : 0.4
        color: control.checked ? control.style.accentFill
                               : (control.hovered ? control.style.faded(control.style.accent, 0.1)
                                                  : control.style.controlBackground)
        border.width: control.checked ? 0 : 1.5
        border.color: control.hovered ? control.style.accent : control.style.border
        Symbol {
            anchors.centerIn: parent
            visible: control.checked
            name: "checkmark"
            color: control.style.onFill
            size: 12
        }
    }
    contentItem: Item {}
}
