import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The interface language: the headline keeps its own line, so neither half of it is cut, and the segments share
// the card's width.
Rectangle {
    id: languageSection
    readonly property Style style: Style {}

    Layout.fillWidth: true
    implicitHeight: languageColumn.implicitHeight + 20
    radius: 8
    color: languageSection.style.controlBackground
    ColumnLayout {
        id: languageColumn
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8
        RowLayout {
            spacing: 6
            Layout.fillWidth: true
            Symbol {
                name: "globe"
                color: languageSection.style.accent
                size: 16
            }
            Headline {
                text: Localization.languageSetting
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        // A radio group for a screen reader: each choice says whether it is the one in use; the arrow keys move
        // between them.
        RowLayout {
            spacing: 4
            Layout.fillWidth: true
            Accessible.role: Accessible.Grouping
            Accessible.name: Localization.languageGroupName
            Repeater {
                model: Localization.languages
                delegate: RadioButton {
                    id: segment
                    required property var modelData
                    required property int index
                    readonly property bool selected: Localization.currentLanguageId === modelData.id
                    readonly property Style style: Style {}
                    text: modelData.displayName
                    checked: selected
                    // Each its whole name on one line; the rest of the row is shared out.
                    Layout.fillWidth: true
                    Layout.preferredWidth: contentItem.implicitWidth + 16
                    implicitHeight: 26
                    padding: 0
                    focusPolicy: Qt.StrongFocus
                    hoverEnabled: true
                    Accessible.name: modelData.displayName
                    Accessible.onPressAction: segment.choose()
                    Keys.onLeftPressed: nextItemInFocusChain(false).forceActiveFocus()
                    Keys.onRightPressed: nextItemInFocusChain(true).forceActiveFocus()
                    function choose() {
                        Localization.currentLanguageId = modelData.id;
                    }
                    indicator: null
                    contentItem: Label {
                        text: segment.text
                        font.pixelSize: segment.style.captionSize
                        color: segment.selected ? segment.style.onFill : segment.style.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 5
                        color: segment.selected ? segment.style.accentFill
                                                : segment.style.faded(segment.style.secondary,
                                                                   segment.down ? 0.3 : (segment.hovered ? 0.2 : 0.12))
                        border.width: 1
                        border.color: segment.style.faded(segment.style.secondary, 0.25)
                    }
                    FocusRing {
                        control: segment
                    }
                    // The choice is the language's, not the button's: a click on the chosen one keeps it chosen.
                    onClicked: {
                        choose();
                        checked = Qt.binding(() => segment.selected);
                    }
                }
            }
        }
    }
}
