import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Tidemark

// The preferences form: language, OAuth client credentials, sign-in, and the sync settings, one file per section.
ScrollView {
    id: root
    readonly property Style style: Style {}
    property SettingsForm form: SettingsForm {}
    property SystemPreferences system: SystemPreferences {}

    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn
    background: Rectangle {
        color: root.style.windowBackground
    }
    font.family: style.fontFamily
    // The style's controls draw from the palette: give them the scheme's colours. Role by role, so that each one
    // follows a live switch (a palette object bound whole is copied once and never again).
    palette.window: style.windowBackground
    palette.windowText: style.text
    palette.base: style.controlBackground
    palette.alternateBase: style.windowBackground
    palette.text: style.text
    palette.button: style.controlBackground
    palette.buttonText: style.text
    palette.highlight: style.accentFill
    palette.highlightedText: style.onFill
    palette.placeholderText: style.secondary
    palette.mid: style.border
    palette.dark: style.secondary
    palette.light: style.controlBackground
    palette.midlight: style.separator
    palette.toolTipBase: style.controlBackground
    palette.toolTipText: style.text

    Component.onCompleted: form.loadExistingCredentials()

    // The control that takes the keyboard focus scrolls into view, with a little of what surrounds it.
    function reveal(item) {
        const flickable = root.contentItem as Flickable;
        let inside = false;
        for (let parent = item; parent && !inside; parent = parent.parent)
            inside = parent === content;
        if (!flickable || !inside)
            return;
        const area = item.mapToItem(flickable.contentItem, 0, 0, item.width, item.height);
        const margin = 12;
        let top = flickable.contentY;
        if (area.y - margin < top)
            top = area.y - margin;
        else if (area.y + area.height + margin > top + flickable.height)
            top = area.y + area.height + margin - flickable.height;
        flickable.contentY = Math.max(0, Math.min(top, flickable.contentHeight - flickable.height));
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            root.reveal(root.Window.activeFocusItem);
        }
    }

    Item {
        width: root.availableWidth
        implicitHeight: Math.max(640, content.implicitHeight + 40)

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            spacing: 18

            SettingsHeader {}
            Divider {}
            LanguageSection {}
            MachineSection {
                system: root.system
            }
            AutoSyncSection {}
            Divider {}
            CredentialsSection {
                form: root.form
            }
            Divider {}
            AccountSection {
                form: root.form
            }
            Divider {}
            TargetSection {
                form: root.form
            }
            Divider {}
            HelpSection {
                form: root.form
            }
        }
    }
}
