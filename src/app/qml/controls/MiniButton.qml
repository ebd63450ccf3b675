import QtQuick
import QtQuick.Controls
import Tidemark

// A small bordered button of the selection toolbar; an optional symbol and tint.
AbstractButton {
    id: control
    property string symbol
    property color tint: style.text
    property bool tinted: false
    property int textSize: style.smallSize
    property bool bold: false
    readonly property Style style: Style {}
    // Never below the smallest text size, whatever a caller asks for.
    readonly property int shownSize: Math.max(textSize, style.smallSize)
    readonly property color foreground: tinted ? tint : style.text

    implicitHeight: Math.max(20, label.implicitHeight + 4)
    implicitWidth: contentRow.implicitWidth + 12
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
            spacing: 3
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol.length > 0
                name: control.symbol
                color: control.foreground
                size: control.shownSize + 1
            }
            Label {
                id: label
                Accessible.ignored: true
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font.pixelSize: control.shownSize
                font.weight: control.bold ? Font.DemiBold : Font.Normal
                color: control.foreground
            }
        }
    }
    background: Rectangle {
        radius: 5
        opacity: control.enabled ? 1 : 0.5
        color: control.tinted ? control.style.faded(control.tint, control.down ? 0.3 : (control.hovered ? 0.2 : 0.12))
                              : (control.down ? control.style.pressedOverlay
                                              : (control.hovered ? control.style.hoverOverlay
                                                                 : control.style.controlBackground))
        border.width: 1
        border.color: control.tinted ? control.style.faded(control.tint, 0.45) : control.style.border
    }
    FocusRing {
        control: control
    }
}
