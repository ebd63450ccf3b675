import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The media checklist, or what stands in its place while there are no media (the scan, or none found).
ColumnLayout {
    id: section
    required property PanelModel panel
    // Given up to the clean-up notice above, so the panel keeps its size.
    property real extraHeight: 0
    readonly property Style style: Style {}

    spacing: 0
    Layout.fillWidth: true
    // The list takes the height the panel has free (at least its own 140).
    Layout.fillHeight: true

    Rectangle {
        visible: section.panel.totalItemCount > 0
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 140 - section.extraHeight
        Layout.preferredHeight: 140 - section.extraHeight
        radius: 6
        color: section.style.faded(section.style.controlBackground, 0.4)
        border.width: 1
        border.color: section.style.faded(section.style.secondary, 0.12)

        ListView {
            id: checklist
            objectName: "checklist"
            anchors.fill: parent
            anchors.margins: 3
            clip: true
            spacing: 2
            model: section.panel.checklist
            boundsBehavior: Flickable.StopAtBounds
            // One stop in the Tab order, a list for a screen reader: the arrows move between rows (the focus goes
            // to the row, which the list keeps in view), Space ticks, Return does the row's action, Delete takes
            // a waiting file out of the run.
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightFollowsCurrentItem: false
            Accessible.role: Accessible.List
            Accessible.name: Localization.checklistName
            Keys.onSpacePressed: event => {
                const row = currentItem;
                if (row && row.selectionEnabled)
                    section.panel.setItemSelected(row.itemId, !row.isSelected);
                event.accepted = true;
            }
            Keys.onReturnPressed: event => {
                if (currentItem && currentItem.rowAction.length > 0)
                    section.panel.performRowAction(currentItem.itemId);
                event.accepted = true;
            }
            Keys.onDeletePressed: event => {
                if (currentItem && currentItem.removable)
                    section.panel.removeFromQueue(currentItem.itemId);
                event.accepted = true;
            }
            onActiveFocusChanged: {
                if (activeFocus && currentIndex < 0 && count > 0)
                    currentIndex = 0;
            }
            onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
            // Rows are made only when shown, never incubated ahead: a rescan that shrinks the list could
            // otherwise cancel a row still being made, which Qt reports as a warning.
            cacheBuffer: 0
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
            }
            // The delegate reads the list by its id, which qmllint of Qt 6.4 does not follow into delegates.
            delegate: MediaItemRow {
                width: checklist.width - 10 // qmllint disable unqualified
                focus: ListView.isCurrentItem
                onSelectionToggled: (itemId, selected) => section.panel.setItemSelected(itemId, selected)
                onActionTriggered: itemId => section.panel.performRowAction(itemId)
                onRemoveTriggered: itemId => section.panel.removeFromQueue(itemId)
            }
        }
    }
    Rectangle {
        visible: section.panel.totalItemCount === 0
        Layout.fillWidth: true
        Layout.preferredHeight: 135 - section.extraHeight
        radius: 6
        color: section.style.faded(section.style.controlBackground, 0.4)
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                name: section.panel.isScanning ? "arrow.triangle.2.circlepath" : "photo.on.rectangle.angled"
                color: section.style.secondary
                size: 22
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: section.panel.isScanning ? Localization.scanningDCIM : Localization.noMediaFound
                color: section.style.secondary
                font.pixelSize: section.style.captionSize
                Layout.alignment: Qt.AlignHCenter
            }
        }
}
}
