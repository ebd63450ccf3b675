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
        RowLayout {
            spacing: 4
            Layout.fillWidth: true
            Repeater {
                model: Localization.languages
                delegate: AbstractButton {
                    id: segment
                    required property var modelData
                    required property int index
                    readonly property bool selected: Localization.currentLanguageId === modelData.id
                    readonly property Style style: Style {}
                    text: modelData.displayName
                    // Each its whole name on one line; the rest of the row is shared out.
                    Layout.fillWidth: true
                    Layout.preferredWidth: contentItem.implicitWidth + 16
                    implicitHeight: 26
                    focusPolicy: Qt.StrongFocus
                    hoverEnabled: true
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData.displayName
                    Accessible.description: Localization.languageSetting
                    Accessible.checkable: true
                    Accessible.checked: selected
                    Accessible.onPressAction: clicked()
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
                    onClicked: Localization.currentLanguageId = modelData.id
                }
            }
        }
    }
}
