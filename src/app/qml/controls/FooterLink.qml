import QtQuick
import QtQuick.Controls
import Tidemark

// A plain text button of the panel's footer: the text darkens under the pointer and dims while pressed.
AbstractButton {
    id: link
    readonly property Style style: Style {}

    // Qt's buttons ignore the accessibility press action: a screen reader clicks as a mouse would.
    Accessible.onPressAction: {
        if (link.enabled)
            link.clicked();
    }
    focusPolicy: Qt.StrongFocus
    Accessible.name: Localization.spoken(text)
    hoverEnabled: true
    contentItem: Label {
        text: link.text
        color: link.hovered ? link.style.text : link.style.secondary
        opacity: link.down ? 0.7 : 1
        font.pixelSize: link.style.captionSize
        Accessible.ignored: true
    }
    FocusRing {
        control: link
    }
}
