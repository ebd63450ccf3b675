import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// One row of the media checklist, from the roles of the checklist model. The first line holds the file name, the
// badge, the row action and the size; the second, across the whole row, the card's label (with two or more cards)
// and the date, so a long card name keeps the part that tells two cards apart.
Rectangle {
    id: row
    required property int index
    required property string itemId
    required property string filename
    required property string iconName
    required property bool isJunk
    required property bool isCorrupt
    required property bool isSelected
    required property bool selectionEnabled
    required property bool isCurrent
    required property string badgeText
    required property string badgeColor
    required property string rowAction
    required property string actionText
    required property string volumeLabel
    required property string dateText
    required property string sizeText

    signal selectionToggled(string itemId, bool selected)
    signal actionTriggered(string itemId)

    readonly property Style style: Style {}

    // Keyboard focus on a control of a row scrolls the row into view, so Tab reaches the rows below it too.
    function reveal(control) {
        if (control.activeFocus && row.ListView.view)
            row.ListView.view.positionViewAtIndex(row.index, ListView.Contain);
    }

    radius: 4
    color: isCurrent ? style.faded(style.accent, 0.12) : (isSelected ? style.faded(style.accent, 0.06) : "transparent")
    implicitHeight: layout.implicitHeight + 4

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        spacing: 6

        SelectBox {
            id: check
            checked: row.isSelected
            enabled: row.selectionEnabled
            padding: 0
            focusPolicy: Qt.StrongFocus
            Accessible.name: row.filename
            // Qt's check box ignores the accessibility actions: a screen reader toggles as a click would.
            Accessible.onPressAction: {
                if (check.enabled)
                    row.selectionToggled(row.itemId, !row.isSelected);
            }
            Accessible.onToggleAction: {
                if (check.enabled)
                    row.selectionToggled(row.itemId, !row.isSelected);
            }
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            Layout.alignment: Qt.AlignTop
            onToggled: row.selectionToggled(row.itemId, checked)
            onActiveFocusChanged: row.reveal(check)
            FocusRing {
                control: check
            }
        }
        Symbol {
            name: row.iconName
            color: row.isJunk ? row.style.orange : (row.isCorrupt ? row.style.red : row.style.accent)
            size: 14
            Layout.preferredWidth: 16
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
        }
        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                // Takes what the fixed columns leave; a long name shortens in the middle instead of pushing them.
                Label {
                    text: row.filename
                    font.pixelSize: row.style.smallSize
                    Layout.preferredHeight: row.style.rowLineHeight
                    font.weight: Font.Medium
                    font.family: row.style.monospaceFamily
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                }
                Item {
                    // At least 80, wider for a badge that needs it (the file name gives way).
                    Layout.preferredWidth: Math.max(80, badge.implicitWidth)
                    Layout.preferredHeight: row.style.rowLineHeight
                    BadgeTag {
                        id: badge
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.badgeText
                        tint: row.style.role(row.badgeColor)
                    }
                }
                Item {
                    Layout.preferredWidth: 54
                    Layout.preferredHeight: 16
                    RowActionButton {
                        id: action
                        anchors.centerIn: parent
                        visible: row.rowAction.length > 0
                        text: row.actionText
                        // Every row has one: the name says which file it acts on.
                        Accessible.name: row.actionText + " " + row.filename
                        tint: row.rowAction === "resumeItem" ? row.style.green
                                                             : (row.rowAction === "requestDelete" ? row.style.red
                                                                                                  : row.style.orange)
                        backgroundOpacity: row.rowAction === "requestDelete" ? 0.15 : 0.18
                        heavy: row.rowAction === "prioritize"
                        onClicked: row.actionTriggered(row.itemId)
                        onActiveFocusChanged: row.reveal(action)
                    }
                }
                Label {
                    text: row.sizeText
                    color: row.style.secondary
                    font.pixelSize: row.style.smallSize
                    Layout.preferredHeight: row.style.rowLineHeight
                    font.family: row.style.monospaceFamily
                    horizontalAlignment: Text.AlignRight
                    Layout.preferredWidth: 62
                }
            }
            RowLayout {
                spacing: 4
                Layout.fillWidth: true
                // As wide as it needs; only a name longer than the row shortens, in the middle, keeping its end.
                Label {
                    visible: row.volumeLabel.length > 0
                    text: "[" + row.volumeLabel + "]"
                    color: row.style.accent
                    font.pixelSize: row.style.smallSize
                    Layout.preferredHeight: row.style.rowLineHeight
                    font.weight: Font.Medium
                    elide: Text.ElideMiddle
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: implicitWidth
                }
                Label {
                    text: row.dateText
                    color: row.style.secondary
                    font.pixelSize: row.style.smallSize
                    Layout.preferredHeight: row.style.rowLineHeight
                }
                Item {
                    Layout.fillWidth: true
                }
            }
        }
    }
}
