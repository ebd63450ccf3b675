import QtQuick
import QtQuick.Controls
import Tidemark

// A full-width button of a symbol and a text: prominent (filled) or bordered. Where the text starts with an
// emoji and the button shows its symbol, the emoji is left out of the drawn label: one sign per control. The
// accessible name keeps the whole text.
AbstractButton {
    id: control
    property string symbol
    property bool prominent: false
    property bool destructive: false
    property color fill: style.accentFill
    property bool bold: false
    property int textSize: style.captionSize + 1
    property int padY: 4
    readonly property Style style: Style {}
    // Never below the smallest text size, whatever a caller asks for.
    readonly property int shownSize: Math.max(textSize, style.smallSize)
    readonly property color foreground: prominent ? style.onFill : (destructive ? style.red : style.text)
    readonly property string shownText: symbol.length > 0 ? text.replace(
                                                                 /^(?:[\u2190-\u2bff\ufe0f\u200d]|[\ud83c-\ud83e][\udc00-\udfff]|\s)+/,
                                                                 "") : text

    implicitHeight: Math.max(label.implicitHeight, 16) + 2 * padY + 4
    implicitWidth: contentRow.implicitWidth + 24
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: Localization.spoken(text)
    // Qt's buttons ignore the accessibility press action: a screen reader clicks as a mouse would.
    Accessible.onPressAction: {
        if (control.enabled)
            control.clicked();
    }

    // The button's implicit size reads the row inside, so the content is made at once rather than deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        opacity: control.enabled ? 1 : 0.5
        Row {
            id: contentRow
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol.length > 0
                name: control.symbol
                color: control.foreground
                size: control.shownSize + 2
            }
            Label {
                id: label
                Accessible.ignored: true
                anchors.verticalCenter: parent.verticalCenter
                text: control.shownText
                color: control.foreground
                font.pixelSize: control.shownSize
                font.weight: control.bold ? Font.DemiBold : Font.Medium
            }
        }
    }
    background: Rectangle {
        radius: 7
        opacity: control.enabled ? 1 : 0.45
        color: control.prominent ? control.fill : control.style.controlBackground
        border.width: control.prominent ? 0 : 1
        border.color: control.destructive ? control.style.faded(control.style.red, 0.6) : control.style.border
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: control.enabled && (control.down || control.hovered)
            color: control.down ? control.style.pressedOverlay : control.style.hoverOverlay
        }
    }
    FocusRing {
        control: control
    }
}
