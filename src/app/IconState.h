#pragma once

// What the tray icon shows. Every state is a still glyph: the icon never blinks.
enum class IconState {
    disconnected,    // no DJI volume listed
    connectedIdle,   // a volume listed, no upload running
    uploading,       // a run uploads
    paused,          // the run is paused
    waitingForDrive, // the run waits out a Drive outage
    error,           // the last run stopped on an error, until the next run or a change of cards
    completed,       // a tick for 8 s, then back by devices
};
