import QtQuick
import QtQuick.Controls
import Tidemark

// A number in a spin box: its two buttons, the arrow keys, the wheel, or typed. The form owns the rules: `stepped`
// passes a step on when the form's steps are not even (the form then sets `shown`), `edited` any other new value.
SpinBox {
    id: box
    required property string name
    // The form's value. A value beyond lowest..highest (from the configuration file) is shown as it is; a step
    // only leads back towards the range.
    required property int shown
    property int lowest: 0
    property int highest: 100
    // The value's text, e.g. with its unit.
    property var format: function (number) {
        return String(number);
    }
    // Steps of the form's own sizes instead of one.
    property bool formSteps: false
    signal stepped(int direction)
    signal edited(int number)
    readonly property Style style: Style {}

    editable: true
    implicitWidth: 140
    implicitHeight: 26
    leftPadding: 26
    rightPadding: 26
    focusPolicy: Qt.StrongFocus
    font.pixelSize: style.subheadlineSize
    // Named by its label, without the label's colon.
    Accessible.name: name.replace(/[:：]\s*$/, "")
    Accessible.onIncreaseAction: step(1)
    Accessible.onDecreaseAction: step(-1)

    function step(direction) {
        if (direction > 0 ? value < to : value > from) {
            value += direction;
            valueModified();
        }
    }

    textFromValue: function (number) {
        return box.format(number);
    }
    // Typed: the digits count, a unit may stay; anything else keeps the value.
    valueFromText: function (text) {
        const number = parseInt(text.replace(/[^0-9]/g, ""), 10);
        if (isNaN(number))
            return box.value;
        box.typed = number !== box.value;
        return number;
    }
    // The value now being taken was typed, not stepped.
    property bool typed: false
    onActiveFocusChanged: typed = false
    onValueModified: {
        // A step of the buttons, the arrow keys or the wheel moves by one; a typed value is taken as it is.
        const wasTyped = typed;
        typed = false;
        if (formSteps && !wasTyped && Math.abs(value - shown) === 1) {
            const direction = value > shown ? 1 : -1;
            showForm();
            stepped(direction);
        } else {
            edited(value);
        }
        // The form may keep another value than asked (its range): show what it kept.
        showForm();
    }
    // The range first, so that the spin box does not clamp the value to the old one.
    function showForm() {
        from = Math.min(lowest, shown);
        to = Math.max(highest, shown);
        value = shown;
    }
    onShownChanged: showForm()
    Component.onCompleted: showForm()

    contentItem: TextInput {
        text: box.displayText
        font: box.font
        color: box.style.text
        selectionColor: box.style.accentFill
        selectedTextColor: box.style.onFill
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        readOnly: !box.editable
        selectByMouse: true
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        // The whole value, ready to be typed over, when the keyboard arrives.
        onActiveFocusChanged: {
            if (activeFocus)
                selectAll();
        }
    }
    up.indicator: StepperButton {
        x: box.width - width
        label: "+"
        pressed: box.up.pressed
        hovered: box.up.hovered
    }
    down.indicator: StepperButton {
        x: 0
        label: "−"
        pressed: box.down.pressed
        hovered: box.down.hovered
    }
    background: Rectangle {
        implicitWidth: 140
        radius: 5
        color: box.style.controlBackground
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? box.style.accent : box.style.border
    }

    // The spin box turns a button off at the end of the range.
    component StepperButton: Rectangle {
        property string label
        property bool pressed
        property bool hovered
        readonly property Style style: Style {}

        implicitWidth: 24
        implicitHeight: 26
        height: parent ? parent.height : implicitHeight
        radius: 5
        color: pressed ? style.pressedOverlay : (hovered ? style.hoverOverlay : "transparent")
        opacity: enabled ? 1 : 0.4
        Text {
            Accessible.ignored: true
            anchors.centerIn: parent
            text: parent.label
            color: parent.style.text
            font.pixelSize: 14
        }
    }
}
