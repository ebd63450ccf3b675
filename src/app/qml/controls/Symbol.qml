import QtQuick

// One symbol of the interface in one colour, drawn by the symbol image provider. Decoration only: the control or
// text beside it carries the meaning, so assistive technology skips it.
Image {
    id: symbol
    property string name
    property color color: "black"
    property int size: 16

    // The provider reads "name/rrggbb"; a '#' would end the path of the URL.
    source: name.length > 0 ? "image://symbols/" + name + "/" + String(color).substring(1) : ""
    sourceSize.width: size
    sourceSize.height: size
    width: size
    height: size
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}
