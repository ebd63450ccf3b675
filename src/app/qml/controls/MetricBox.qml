import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidemark

// One figure of the upload dashboard: a title over a value.
Rectangle {
    id: box
    property string title
    property string value
    readonly property Style style: Style {}

    radius: 4
    color: style.controlBackground
    implicitHeight: column.implicitHeight + 6

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 3
        spacing: 1
        Label {
            text: box.title
            color: box.style.secondary
            font.pixelSize: box.style.smallSize
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Label {
            color: box.style.text
            text: box.value
            font.pixelSize: box.style.captionSize
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}
