import QtQuick
import QtQuick.Controls

// A button of a confirmation dialog that a screen reader can press: Qt's own buttons ignore the accessibility
// press action, so it clicks here as a mouse would.
Button {
    id: control
    Accessible.name: text
    Accessible.onPressAction: {
        if (control.enabled)
            control.clicked();
    }
}
