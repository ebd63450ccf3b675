import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// The drop-down panel: devices, the media checklist, the sync dashboard and its controls, one file per section
// under panel/. Everything it shows comes from `panel`, the panel model of this instance.
// Every control has an accessible name from Localization and a focus ring; Tab follows the reading order.
Page {
    id: root
    required property PanelModel panel
    // A page is announced as a page tab: by the app's name, not as an unnamed one.
    Accessible.name: Localization.appName

    readonly property Style style: Style {}

    implicitWidth: 440
    implicitHeight: 645
    width: 440
    height: 645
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

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 14
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.bottomMargin: 12
        spacing: 6

        Header {
            panel: root.panel
        }
        Divider {}
        StorageList {
            panel: root.panel
        }
        Divider {}
        SelectionBar {
            id: selectionBar
            panel: root.panel
        }
        Checklist {
            panel: root.panel
            extraHeight: selectionBar.extraHeight
        }
        Divider {}
        Dashboard {
            panel: root.panel
        }
        // The checklist takes the free height; this keeps the run controls off the dashboard.
        Item {
            Layout.minimumHeight: 2
        }
        RunControls {
            panel: root.panel
        }
        Divider {}
        Footer {
            panel: root.panel
        }
    }

    PanelDialogs {
        panel: root.panel
    }
}
