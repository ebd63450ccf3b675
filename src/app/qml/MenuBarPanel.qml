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
    // The style's controls draw from the palette: give them the scheme's colours.
    palette: style.palette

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
        Item {
            Layout.fillHeight: true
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
