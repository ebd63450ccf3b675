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
    required property bool removable
    required property string removeText

    signal selectionToggled(string itemId, bool selected)
    signal actionTriggered(string itemId)
    signal removeTriggered(string itemId)

    readonly property Style style: Style {}

    // Keyboard focus on a control of a row scrolls the row into view, so Tab reaches the rows below it too.
    function reveal(control) {
        if (control.activeFocus && row.ListView.view)
            row.ListView.view.positionViewAtIndex(row.index, ListView.Contain);
    }

    // A name too long for its place keeps its start and its end (the clip's index, its suffix and extension) and
    // gives up characters just before them, so the date near the start stays readable. Measured in the label's
    // font (`font` only makes a binding follow it).
    function shortName(name, width, font) {
        const fits = text => nameMetrics.advanceWidth(text) <= width;
        if (width <= 0 || fits(name))
            return name;
        const match = name.match(/(_\d+(_[A-Za-z]+)?\.[^.]+|\.[^.]+)$/);
        const tail = match ? match[0] : "";
        for (let head = name.length - tail.length - 1; head >= 1; --head) {
            const shortened = name.slice(0, head) + "\u2026" + tail;
            if (fits(shortened))
                return shortened;
        }
        for (let head = name.length - 1; head > 1; --head) {
            if (fits(name.slice(0, head) + "\u2026"))
                return name.slice(0, head) + "\u2026";
        }
        return name.slice(0, 1) + "\u2026";
    }

    // One item of the list for a screen reader: its file, its state and whether it is ticked. The list gives the
    // current row the focus; the row's own controls stay out of the Tab order (the list's keys reach them).
    Accessible.role: Accessible.ListItem
    Accessible.name: filename + ", " + Localization.spoken(badgeText)
    Accessible.focusable: true
    Accessible.checkable: selectionEnabled
    Accessible.checked: isSelected
    Accessible.selected: ListView.isCurrentItem
    border.width: activeFocus ? 2 : 0
    border.color: style.accent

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
            focusPolicy: Qt.NoFocus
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
                    id: nameLabel
                    color: row.style.text
                    text: row.shortName(row.filename, width, nameMetrics.font)
                    font.pixelSize: row.style.smallSize
                    Layout.preferredHeight: row.style.rowLineHeight
                    font.weight: Font.Medium
                    font.family: row.style.monospaceFamily
                    elide: Text.ElideRight
                    FontMetrics {
                        id: nameMetrics
                        font: nameLabel.font
                    }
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
                    // Wider for a label that needs it, as the badge: nothing is drawn over its neighbours.
                    Layout.preferredWidth: Math.max(54, action.visible ? action.implicitWidth : 0)
                    Layout.preferredHeight: 16
                    RowActionButton {
                        id: action
                        anchors.centerIn: parent
                        visible: row.rowAction.length > 0
                        text: row.actionText
                        // Every row has one: the name says which file it acts on.
                        Accessible.name: Localization.spoken(row.actionText) + " " + row.filename
                        focusPolicy: Qt.NoFocus
                        tint: row.rowAction === "resumeItem" ? row.style.green
                                                             : (row.rowAction === "requestDelete" ? row.style.red
                                                                                                  : row.style.orange)
                        backgroundOpacity: row.rowAction === "requestDelete" ? 0.15 : 0.18
                        heavy: row.rowAction === "prioritize"
                        onClicked: row.actionTriggered(row.itemId)
                        onActiveFocusChanged: row.reveal(action)
                    }
                }
                // Only while the row waits in the run: the file leaves it, the others go on.
                AbstractButton {
                    id: remove
                    visible: row.removable
                    focusPolicy: Qt.NoFocus
                    hoverEnabled: true
                    Accessible.name: row.removeText + " " + row.filename
                    Accessible.onPressAction: remove.clicked()
                    ToolTip.visible: hovered || activeFocus
                    ToolTip.text: row.removeText
                    ToolTip.delay: 500
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    contentItem: Symbol {
                        name: "xmark.circle.fill"
                        color: row.style.secondary
                        size: 12
                    }
                    background: Rectangle {
                        radius: 8
                        color: remove.hovered ? row.style.hoverOverlay : "transparent"
                    }
                    onClicked: row.removeTriggered(row.itemId)
                    onActiveFocusChanged: row.reveal(remove)
                    FocusRing {
                        control: remove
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
