import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// A confirmation over the panel, which it dims: the question, then cancel on the left and the destructive action
// on the right, in red. Cancel has the focus, so Return or Space never destroys by accident; Escape cancels.
Dialog {
    id: dialog
    property string message
    property string cancelText
    property string confirmText
    signal confirmed
    readonly property Style style: Style {}

    anchors.centerIn: parent
    width: 340
    modal: true
    dim: true
    padding: 16
    topPadding: 4
    closePolicy: Popup.CloseOnEscape
    onOpened: cancelButton.forceActiveFocus()

    // The id of the dialog reaches into this component, which the qmllint of Qt 6.4 does not follow.
    Overlay.modal: Rectangle {
        color: dialog.style.scrim // qmllint disable unqualified
    }
    background: Item {
        // A soft shadow of two faded layers, then the card.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            anchors.topMargin: -2
            anchors.bottomMargin: -8
            radius: 14
            color: Qt.rgba(0, 0, 0, 0.10)
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -1
            anchors.bottomMargin: -3
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.14)
        }
        Rectangle {
            anchors.fill: parent
            radius: 11
            color: dialog.style.controlBackground
            border.width: dialog.style.dark ? 1 : 0
            border.color: dialog.style.border
        }
    }
    header: Label {
        text: dialog.title
        color: dialog.style.text
        font.pixelSize: dialog.style.headlineSize
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        leftPadding: 16
        rightPadding: 16
        topPadding: 16
        bottomPadding: 4
    }
    contentItem: Label {
        text: dialog.message
        color: dialog.style.text
        font.pixelSize: dialog.style.captionSize + 1
        wrapMode: Text.Wrap
    }
    footer: Item {
        implicitHeight: buttons.implicitHeight + 16
        RowLayout {
            id: buttons
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            DialogButton {
                id: cancelButton
                text: dialog.cancelText
                onClicked: dialog.close()
            }
            DialogButton {
                text: dialog.confirmText
                destructive: true
                onClicked: {
                    dialog.confirmed();
                    dialog.close();
                }
            }
        }
    }
}
