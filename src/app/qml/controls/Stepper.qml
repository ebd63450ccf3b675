import QtQuick
import QtQuick.Controls
import Tidemark

// A number in a spin box (arrow keys, the wheel, the two buttons, or typed). The form owns the rules: `stepped`
// passes each step on when the steps are not even (the form then sets `shown`), `edited` a typed value.
SpinBox {
    id: box
    required property string name
    // The value's text, e.g. with its unit.
    property var format: function (number) {
        return String(number);
    }
    // Steps of the form's own sizes instead of stepSize.
    property bool formSteps: false
    signal stepped(int direction)
    signal edited(int number)
    readonly property Style style: Style {}
    property int shown: value

    editable: true

    implicitWidth: 140
    focusPolicy: Qt.StrongFocus
    font.pixelSize: style.subheadlineSize
    Accessible.name: name
    textFromValue: function (number) {
        return box.format(number);
    }
    valueFromText: function (text) {
        const number = parseInt(text, 10);
        return isNaN(number) ? box.value : number;
    }
    onValueModified: {
        // A step of the buttons, the arrows or the wheel moves by one; anything else was typed.
        if (formSteps && Math.abs(value - shown) === 1) {
            const direction = value > shown ? 1 : -1;
            value = shown;
            stepped(direction);
        } else {
            edited(value);
        }
    }
    onShownChanged: value = shown
    FocusRing {
        control: box
    }
}
