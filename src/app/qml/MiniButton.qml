import QtQuick
import QtQuick.Controls

// A small bordered button of the selection toolbar; an optional symbol and tint.
AbstractButton {
    id: control
    property string symbol
    property color tint: style.text
    property bool tinted: false
    property int textSize: 10
    property bool bold: false
    readonly property Style style: Style {}

    implicitHeight: 18
    implicitWidth: contentRow.implicitWidth + 12
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    // The button's own accessibility press does nothing under Qt 6.4's AT-SPI bridge; this one clicks.
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: Item {
        Row {
            id: contentRow
            anchors.centerIn: parent
            spacing: 3
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol.length > 0
                name: control.symbol
                color: control.tinted ? control.tint : control.style.text
                size: control.textSize + 1
            }
            Label {
                Accessible.ignored: true
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font.pixelSize: control.textSize
                font.bold: control.bold
                color: control.tinted ? control.tint : control.style.text
            }
        }
    }
    background: Rectangle {
        radius: 4
        opacity: control.enabled ? 1 : 0.5
        color: control.down ? control.style.faded(control.tinted ? control.tint : control.style.secondary, 0.3)
                            : (control.tinted ? control.style.faded(control.tint, 0.14) : control.style.controlBackground)
        border.width: 1
        border.color: control.style.faded(control.tinted ? control.tint : control.style.secondary, 0.35)
    }
    FocusRing {
        control: control
    }
}
