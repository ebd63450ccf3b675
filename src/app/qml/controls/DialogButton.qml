import QtQuick
import QtQuick.Controls
import Tidemark

// A button of a confirmation dialog: bordered, or filled red for the destructive action. A screen reader can press
// it: Qt's own buttons ignore the accessibility press action, so it clicks here as a mouse would.
Button {
    id: control
    property bool destructive: false
    readonly property Style style: Style {}

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 6
    leftPadding: 14
    rightPadding: 14
    Accessible.name: Localization.spoken(text)
    Accessible.onPressAction: {
        if (control.enabled)
            control.clicked();
    }
    contentItem: Label {
        Accessible.ignored: true
        text: control.text
        font.pixelSize: control.style.captionSize + 1
        font.weight: Font.Medium
        color: control.destructive ? control.style.onFill : control.style.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 30
        implicitWidth: 72
        radius: 7
        color: control.destructive ? control.style.redFill : control.style.controlBackground
        border.width: control.destructive ? 0 : 1
        border.color: control.style.border
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: control.down || control.hovered
            color: control.down ? control.style.pressedOverlay : control.style.hoverOverlay
        }
    }
    FocusRing {
        control: control
    }
}
