#pragma once

// What the tray icon shows.
enum class IconState {
    disconnected,  // no DJI volume listed
    connectedIdle, // a volume listed, no upload running
    uploading,     // alternates arrow and camera every 1.2 s
    completed,     // a tick for 8 s, then back by devices
};
