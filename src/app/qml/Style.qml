import QtQuick
import Tidemark

// Colour roles and text sizes shared by the panel and the preferences window, for a light and a dark scheme;
// Appearance says which one the desktop wants. Every text colour keeps at least 4.5:1 contrast on the backgrounds
// it is drawn on (tests check the table).
QtObject {
    id: style
    readonly property bool dark: Appearance.dark
    readonly property bool cjk: !Localization.isEnglish

    readonly property color accent: dark ? "#9ccaff" : "#0049a6"
    readonly property color text: dark ? "#f2f2f5" : "#1c1c1e"
    readonly property color secondary: dark ? "#c4c4cc" : "#4c4c54"
    readonly property color green: dark ? "#66d985" : "#125e27"
    readonly property color orange: dark ? "#f9b865" : "#833a00"
    readonly property color red: dark ? "#ffb0a8" : "#971a12"
    readonly property color blue: dark ? "#a6ccff" : "#144ca0"
    readonly property color controlBackground: dark ? "#2b2b2f" : "#ffffff"
    readonly property color windowBackground: dark ? "#1f1f22" : "#f4f4f6"
    // Filled buttons: white text on a tint deep enough for it in both schemes.
    readonly property color accentFill: "#0a60c9"
    readonly property color greenFill: "#15692c"
    readonly property color redFill: "#b0221a"
    readonly property color onFill: "#ffffff"
    readonly property color separator: faded(secondary, dark ? 0.35 : 0.25)
    readonly property color border: faded(secondary, dark ? 0.45 : 0.35)
    // Laid over a control while the pointer is on it, and while it is pressed.
    readonly property color hoverOverlay: faded(text, 0.06)
    readonly property color pressedOverlay: faded(text, 0.14)
    readonly property color scrim: Qt.rgba(0, 0, 0, dark ? 0.55 : 0.35)

    readonly property string fontFamily: Appearance.fontFamily
    readonly property string monospaceFamily: Appearance.monospaceFamily

    // Text styles, in pixels. No text is smaller than smallSize: 11, or 12 for Chinese, whose strokes blur below.
    readonly property int titleSize: 20
    readonly property int title2Size: 17
    readonly property int title3Size: 15
    readonly property int headlineSize: 14
    readonly property int subheadlineSize: 13
    readonly property int captionSize: 12
    readonly property int caption2Size: smallSize
    readonly property int smallSize: cjk ? 12 : 11
    // One line of a checklist row, the same in both languages so that the list shows as many rows in each; the CJK
    // font's own line spacing would make Chinese rows taller.
    readonly property int rowLineHeight: 17

    // A text built by a function of Localization, for a binding: QML re-runs a binding only when a property it
    // read changes, and never sees what a C++ function reads. Passing Localization.currentLanguageId here makes
    // the binding read the language, so the text follows a switch at once.
    function localized(language, text) {
        return text;
    }

    function faded(c, opacity) {
        return Qt.rgba(c.r, c.g, c.b, opacity);
    }

    // A colour role by name, as the checklist rows name them.
    function role(name) {
        switch (name) {
        case "accent":
            return accent;
        case "orange":
            return orange;
        case "green":
            return green;
        case "red":
            return red;
        case "blue":
            return blue;
        }
        return secondary;
    }
}
