import QtQuick
import QtQuick.Controls

// A full-width button of a symbol and a text: prominent (filled with its tint) or bordered.
AbstractButton {
    id: control
    property string symbol
    property bool prominent: false
    property bool destructive: false
    property color tint: style.accent
    property bool bold: false
    property int textSize: 12
    property int padY: 4
    readonly property Style style: Style {}
    readonly property color foreground: prominent ? "white" : (destructive ? style.red : style.text)

    implicitHeight: Math.max(label.implicitHeight, 14) + 2 * padY + 6
    implicitWidth: contentRow.implicitWidth + 24
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    // The button's own accessibility press does nothing under Qt 6.4's AT-SPI bridge; this one clicks.
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: Item {
        Row {
            id: contentRow
            anchors.centerIn: parent
            spacing: 5
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol.length > 0
                name: control.symbol
                color: control.foreground
                size: control.textSize + 2
            }
            Label {
                id: label
                Accessible.ignored: true
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                color: control.foreground
                font.pixelSize: control.textSize
                font.bold: control.bold
            }
        }
    }
    background: Rectangle {
        radius: 6
        opacity: control.enabled ? 1 : 0.45
        color: control.prominent ? (control.down ? Qt.darker(control.tint, 1.2) : control.tint)
                                 : (control.down ? control.style.faded(control.style.secondary, 0.25)
                                                 : control.style.controlBackground)
        border.width: control.prominent ? 0 : 1
        border.color: control.style.faded(control.style.secondary, 0.35)
    }
    FocusRing {
        control: control
    }
}
