import QtQuick
import QtQuick.Controls
import Tidemark

// The plain button of a checklist row: its text in its colour on the same colour, faded.
AbstractButton {
    id: control
    property color tint: "gray"
    property real backgroundOpacity: 0.18
    property bool heavy: false
    readonly property Style style: Style {}

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: Localization.spoken(text)
    // Qt's buttons ignore the accessibility press action: a screen reader clicks as a mouse would.
    Accessible.onPressAction: {
        if (control.enabled)
            control.clicked();
    }
    implicitWidth: contentItem.implicitWidth + 8
    implicitHeight: contentItem.implicitHeight + 4
    contentItem: Label {
        Accessible.ignored: true
        text: control.text
        color: control.tint
        font.pixelSize: control.style.smallSize
        font.weight: control.heavy ? Font.Bold : Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 3
        color: Qt.rgba(control.tint.r, control.tint.g, control.tint.b,
                       control.down ? 0.32 : (control.hovered ? control.backgroundOpacity + 0.08 : control.backgroundOpacity))
    }
    FocusRing {
        control: control
    }
}
