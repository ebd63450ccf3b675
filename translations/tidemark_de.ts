<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AccountFile</name>
    <message>
        <source>%1; the settings are kept in memory and written with the next change</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AuthError</name>
    <message>
        <source>Could not exchange the authorization code for a token: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Google Cloud Client ID or Client Secret is not set: set them in the preferences.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not build a valid OAuth authorization link.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not listen for the sign-in on 127.0.0.1; the port may be in use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sign-in in the browser was cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not signed in to a Google account: sign in first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Google sign-in expired or was revoked: sign in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google&apos;s sign-in service is unavailable for now (status %1); try again later.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AuthManager</name>
    <message>
        <source>unknown error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChunkTransfer</name>
    <message>
        <source>Invalid Range answer: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range beyond the bytes sent: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server took no data</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CleanUp</name>
    <message>
        <source>Could not delete the file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some files could not be deleted: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Cleanable: %n item(s) (%1)</source>
        <translation>
            <numerusform>Löschbar: %n Element (%1)</numerusform>
            <numerusform>Löschbar: %n Elemente (%1)</numerusform>
        </translation>
    </message>
    <message>
        <source>Clean Selected (%1)</source>
        <translation>Auswahl löschen (%1)</translation>
    </message>
    <message>
        <source>Clean All Synced (%1)</source>
        <translation>Alle synchronisierten löschen (%1)</translation>
    </message>
    <message>
        <source>Delete Media File Completely?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File: %1
Size: %2

This will permanently delete the file from the SD card to free space. This cannot be undone!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Batch Clean Media Files?</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>This will permanently delete %n file(s) from the SD card, reclaiming approx. %1 of space!

Please make sure these files are safely backed up to Google Drive.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Delete Permanently</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Clean (%n file(s))</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>🗑️ Successfully freed %1 on camera storage!</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) wait in the upload queue and stay on the card.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Checking in Drive before deleting… %1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted %1, kept %2: only files Drive holds are deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kept %1: %2</source>
        <extracomment>%1 is a file name, %2 why it stayed on the card</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>…and %1 more kept</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not in Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive copy differs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive could not be reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sign in to Google again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file changed on the card</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the card was removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deletes %1 files (%2, with their proxy files) from the card. Each goes only once Google Drive confirms its copy by content; a file Drive does not confirm stays on the card.

This cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File: %1
Size: %2

Deleted from the card only once Google Drive confirms its copy by content (junk and damaged files: at once). This cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectedDevice</name>
    <message>
        <source>%1 (memory card)</source>
        <translation>%1 (Speicherkarte)</translation>
    </message>
    <message>
        <source>%1 (internal storage)</source>
        <translation>%1 (interner Speicher)</translation>
    </message>
</context>
<context>
    <name>DJIDeviceType</name>
    <message>
        <source>DJI 360 Camera</source>
        <translation>DJI 360-Kamera</translation>
    </message>
    <message>
        <source>DJI Media Device (card reader/direct)</source>
        <translation>DJI-Mediengerät (Kartenleser/direkt)</translation>
    </message>
</context>
<context>
    <name>Drive</name>
    <message>
        <source>Sign-in expired: sign in again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google no longer accepts Tidemark&apos;s sign-in (it expired or was revoked). Sign in again to keep syncing; nothing was lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tidemark needs you to sign in again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive is full: the upload stopped. Free space in Drive, then sync again; files in progress resume.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive&apos;s daily upload limit reached; the next sync resumes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for Google Drive, retrying in %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive has %1 free; the selection needs %2</source>
        <extracomment>%1 is Drive&apos;s free space, %2 the size of the selected items</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Before it stopped: %1 uploaded, %2 skipped, %3 transferred.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tidemark cannot reach this folder. With the Drive permission it asks for (drive.file) Tidemark can use only folders it made itself, in My Drive (not in a shared drive): enter a folder name, or the link of a folder Tidemark made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This link names a file, not a folder: paste the link of a folder.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DriveAnswerText</name>
    <message>
        <source>Google Drive gave no answer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive is unavailable for now (status %1); try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive is receiving too many requests (status %1); try again in a few minutes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive refused the access token (status %1): sign in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive no longer knows this item (status %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive refused the request (status %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive refused the request (status %1): %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive gave an answer Tidemark cannot use (status %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive gave an answer Tidemark cannot use (status %1): %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DriveRequestError</name>
    <message>
        <source>Could not look up the Google Drive folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not create the Google Drive folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not start the Google Drive upload session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not query the Google Drive upload session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not query the Google Drive file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not move the Google Drive file to the trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot reach the target Google Drive folder (Tidemark can use only folders it created)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not query the Google Drive account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>%1 says what failed, %2 why: Drive&apos;s answer as a sentence, or the folder named</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DriveUnauthorizedError</name>
    <message>
        <source>Google Drive refused the access token (status 401): sign in again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Eject</name>
    <message>
        <source>%1 is in use: close the programs that have files open on it, then eject again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system refused to eject %1: %2</source>
        <extracomment>%1 is the card&apos;s name, %2 the system&apos;s own message</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is no longer mounted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot eject %1: the disk service (UDisks2) is not running; unmount it with your file manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eject</source>
        <extracomment>a button: unmount the card so it can be pulled out</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <extracomment>a notification&apos;s button that opens the panel</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To eject the card, open Tidemark from its tray icon.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 can be removed now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is being read by a sync or a check: let it end or cancel it, then eject</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eject %1</source>
        <extracomment>a menu entry and a button&apos;s accessible name: %1 is the card&apos;s name</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Ledger</name>
    <message>
        <source>Ledger file: %1; the records are kept in memory and written later</source>
        <extracomment>%1 says why the ledger file could not be written</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NetworkError</name>
    <message>
        <source>Google did not answer in time; the connection may be down or very slow.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A secure connection to Google could not be made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The proxy server failed: check the proxy settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot reach Google: check the network connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection to Google failed: %1</source>
        <extracomment>%1 is the network library&apos;s own (English) text</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Tidemark Sync Incomplete</source>
        <translation>Tidemark: Synchronisierung unvollständig</translation>
    </message>
    <message>
        <source>Tidemark Media Sync Completed</source>
        <translation>Tidemark: Medien synchronisiert</translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) imported to Google Drive</source>
        <translation>
            <numerusform>%n Element in Google Drive importiert</numerusform>
            <numerusform>%n Elemente in Google Drive importiert</numerusform>
        </translation>
    </message>
    <message>
        <source>Upload failed: %1</source>
        <translation>Upload fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Tidemark</source>
        <translation>Tidemark</translation>
    </message>
    <message>
        <source>Tidemark Control Center</source>
        <translation>Tidemark-Kontrollzentrum</translation>
    </message>
    <message>
        <source>Google Drive Connected</source>
        <translation>Google Drive verbunden</translation>
    </message>
    <message>
        <source>Google Account Not Connected</source>
        <translation>Google-Konto nicht verbunden</translation>
    </message>
    <message>
        <source>%1 Storage Ready</source>
        <translation>%1 Speicher bereit</translation>
    </message>
    <message>
        <source>Waiting for Device</source>
        <translation>Warte auf Gerät</translation>
    </message>
    <message>
        <source>No DJI Device Detected</source>
        <translation>Kein DJI-Gerät erkannt</translation>
    </message>
    <message>
        <source>Please connect Pocket 3/4, 360 camera, or insert SD card</source>
        <translation>Bitte Pocket 3/4 oder 360-Kamera anschließen oder SD-Karte einlegen</translation>
    </message>
    <message>
        <source>SD Card</source>
        <extracomment>Kind of storage: a memory card</extracomment>
        <translation>SD-Karte</translation>
    </message>
    <message>
        <source>Internal Storage</source>
        <extracomment>Kind of storage: the camera&apos;s own memory</extracomment>
        <translation>Interner Speicher</translation>
    </message>
    <message numerus="yes">
        <source>%n item(s)</source>
        <translation>
            <numerusform>%n Element</numerusform>
            <numerusform>%n Elemente</numerusform>
        </translation>
    </message>
    <message>
        <source>Waiting to scan</source>
        <translation>Warte auf Scan</translation>
    </message>
    <message>
        <source>Media Checklist</source>
        <translation>Medienliste</translation>
    </message>
    <message>
        <source>Selected %1 / %2 (%3)</source>
        <extracomment>%1 selected of %2 items, %3 their total size</extracomment>
        <translation>Ausgewählt %1 / %2 (%3)</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Deselect</source>
        <extracomment>Button: clears the selection</extracomment>
        <translation>Keine</translation>
    </message>
    <message>
        <source>New Only</source>
        <extracomment>Button: selects only the new items worth syncing</extracomment>
        <translation>Nur neue</translation>
    </message>
    <message>
        <source>Synced</source>
        <extracomment>Button: selects the items already synced</extracomment>
        <translation>Synchronisierte</translation>
    </message>
    <message>
        <source>Scanning DCIM folder...</source>
        <translation>DCIM-Ordner wird gescannt …</translation>
    </message>
    <message>
        <source>No pending media files found</source>
        <translation>Keine ausstehenden Mediendateien</translation>
    </message>
    <message>
        <source>⏸️Pause</source>
        <translation>⏸️Pause</translation>
    </message>
    <message>
        <source>▶️Resume</source>
        <translation>▶️Weiter</translation>
    </message>
    <message>
        <source>⚡Jump</source>
        <extracomment>Moves the item to the front of the upload queue</extracomment>
        <translation>⚡Vorziehen</translation>
    </message>
    <message>
        <source>🗑️Delete</source>
        <translation>🗑️Löschen</translation>
    </message>
    <message>
        <source>🚀 Uploading</source>
        <translation>🚀 Lädt hoch</translation>
    </message>
    <message>
        <source>⏸️ Paused</source>
        <translation>⏸️ Pausiert</translation>
    </message>
    <message>
        <source>⏳ Queue #%1</source>
        <extracomment>Badge: the item&apos;s place in the upload queue</extracomment>
        <translation>⏳ Platz #%1</translation>
    </message>
    <message>
        <source>✅ Synced</source>
        <translation>✅ Synchronisiert</translation>
    </message>
    <message>
        <source>Corrupt 0B</source>
        <extracomment>Badge of an empty (0-byte) file</extracomment>
        <translation>Defekt 0B</translation>
    </message>
    <message>
        <source>Likely Junk</source>
        <extracomment>Badge of a video so short it is likely taken by mistake</extracomment>
        <translation>Wohl Ausschuss</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Ausstehend</translation>
    </message>
    <message>
        <source>📹 Video Progress</source>
        <translation>📹 Videofortschritt</translation>
    </message>
    <message>
        <source>📊 Total Traffic</source>
        <translation>📊 Gesamtdaten</translation>
    </message>
    <message>
        <source>⚡ Real-time Speed</source>
        <translation>⚡ Aktuelle Rate</translation>
    </message>
    <message>
        <source>⏱️ Remaining Time</source>
        <translation>⏱️ Restzeit</translation>
    </message>
    <message>
        <source>Sleep assertion active (display may sleep)</source>
        <translation>Ruhezustand verhindert (Bildschirm darf aus)</translation>
    </message>
    <message>
        <source>Cloud Target Folder</source>
        <translation>Zielordner in der Cloud</translation>
    </message>
    <message>
        <source>Junk Video Filter</source>
        <translation>Ausschussfilter</translation>
    </message>
    <message>
        <source>&lt; %1 MB auto-filter</source>
        <translation>&lt; %1 MB ausgefiltert</translation>
    </message>
    <message>
        <source>Cancel All</source>
        <translation>Alle abbrechen</translation>
    </message>
    <message>
        <source>Resume Upload</source>
        <translation>Upload fortsetzen</translation>
    </message>
    <message>
        <source>Pause</source>
        <extracomment>Button: pauses the whole upload</extracomment>
        <translation>Pause</translation>
    </message>
    <message numerus="yes">
        <source>🚀 Start Syncing %n Item(s) (%1)</source>
        <translation>
            <numerusform>🚀 %n Element synchronisieren (%1)</numerusform>
            <numerusform>🚀 %n Elemente synchronisieren (%1)</numerusform>
        </translation>
    </message>
    <message>
        <source>Please connect Google account to start sync</source>
        <translation>Bitte Google-Konto verbinden, um zu synchronisieren</translation>
    </message>
    <message>
        <source>Please connect a DJI device</source>
        <translation>Bitte ein DJI-Gerät anschließen</translation>
    </message>
    <message>
        <source>Please select files to sync from the list</source>
        <translation>Bitte Dateien in der Liste auswählen</translation>
    </message>
    <message>
        <source>Preferences &amp; Google Account...</source>
        <translation>Einstellungen &amp; Google-Konto …</translation>
    </message>
    <message>
        <source>Quit</source>
        <extracomment>Menu item: quits the application</extracomment>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <extracomment>Button</extracomment>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>🎉 Sync Complete! Uploaded %1, skipped %2, transferred %3.</source>
        <translation>🎉 Fertig! %1 hochgeladen, %2 übersprungen, %3 übertragen.</translation>
    </message>
    <message>
        <source>, </source>
        <comment>list separator</comment>
        <extracomment>Between the failed files of a list</extracomment>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 uploaded, %2 failed: %3</source>
        <translation>%1 hochgeladen, %2 fehlgeschlagen: %3</translation>
    </message>
    <message>
        <source>Quit while uploading?</source>
        <translation>Während des Uploads beenden?</translation>
    </message>
    <message>
        <source>The upload stops at once. The next sync resumes it where it stopped.</source>
        <translation>Der Upload stoppt sofort. Die nächste Synchronisierung setzt ihn dort fort.</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>Stoppen und beenden</translation>
    </message>
    <message>
        <source>Keep Uploading</source>
        <translation>Weiter hochladen</translation>
    </message>
    <message>
        <source>Paused: the computer may sleep</source>
        <translation>Pausiert: der Computer darf ruhen</translation>
    </message>
    <message>
        <source>Rescan Devices</source>
        <translation>Geräte neu scannen</translation>
    </message>
    <message>
        <source>Upload Progress</source>
        <translation>Upload-Fortschritt</translation>
    </message>
    <message>
        <source>%1 uploaded, %2 skipped, 1 paused (%3) — resume it from its row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 uploaded, %2 skipped, %3 paused (%4) — resume them from their rows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync Finished with Paused Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove from queue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every listed file is in Google Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The computer stays awake while this runs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload stopped. Sync continues where it stopped.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Media files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tidemark panel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>All credentials are encrypted and stored in the system keyring (Secret Service)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Credentials to Keyring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>✅ Credentials saved securely to the keyring!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secrets are kept in the system keyring (Secret Service).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>e.g.: DJI_Media or paste %1</source>
        <extracomment>%1 is the start of a folder&apos;s link</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display Language / 界面语言</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1. Google Cloud Credentials</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <extracomment>Button: pastes from the clipboard</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2. Authorization Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected to Google Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Account Not Authorized</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in with Google</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening browser...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Client ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Client Secret</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste Client ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste Client Secret</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste Target Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Client Secret</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Client Secret</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decrease Junk Video Threshold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Increase Junk Video Threshold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3. Google Drive Target Folder &amp; Rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target Directory (Folder name or Google Drive link/ID):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create date subfolders (e.g.: Target/2026-09-09/)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Junk Video Threshold:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(Videos smaller than this are marked as junk and unselected)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Target Folder &amp; Filter Rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>✅ Target folder and filter rules saved successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Need credentials? Create free desktop OAuth credentials on Google Cloud Console.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View Guide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Tidemark at login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secrets are kept unencrypted in %1 (readable only by you).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload speed limit:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unlimited</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(MB/s, 0 = unlimited; a running upload follows within seconds)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lower the upload speed limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raise the upload speed limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interface language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync automatically when a card is inserted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The card&apos;s new media upload without a click; a notice gives the card&apos;s verdict when they are in Drive.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ResumableSessionStore</name>
    <message>
        <source>unknown answer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SharedFileLock</name>
    <message>
        <source>%1 is in use by another process</source>
        <extracomment>%1 is a file name, %2 the process holding it</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is in use by another process (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk is full: cannot write %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The application folder is read-only or not writable: cannot write %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignIn</name>
    <message>
        <source>Waiting for the sign-in in your browser…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open a browser. Open this address in a browser to sign in:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No browser window? Open this address in one:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign-in Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copied</source>
        <extracomment>Shown after the sign-in link was copied</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel Sign-in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sign-in timed out: the browser never returned. Try again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SourceFileError</name>
    <message>
        <source>The source file changed during the upload: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tray</name>
    <message>
        <source>Open Tidemark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause Upload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume Upload</source>
        <translation type="unfinished">Upload fortsetzen</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit Tidemark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No card connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 card connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cards connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploading %1% (file %2 of %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for Google Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync stopped: %1</source>
        <extracomment>%1 is why the last run stopped</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UploadError</name>
    <message>
        <source>Could not start the Google Drive upload session: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The source file does not exist or cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The upload was cancelled by the user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload check failed: the file in Drive differs from the local file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive is full: the upload stopped.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive&apos;s daily upload limit is reached: the next sync goes on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not enough space in Google Drive: %1 free, the selection needs %2.</source>
        <extracomment>%1 is Drive&apos;s free space, %2 what the selected items need</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not upload the file to Google Drive: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Verify</name>
    <message>
        <source>Name match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not in Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive copy differs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify</source>
        <extracomment>Button: checks every file of the card against Drive&apos;s copy</extracomment>
        <translation>Prüfen</translation>
    </message>
    <message>
        <source>Verifying… %1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All %1 media verified in Drive — safe to format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 media not in Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) (%1) on the card are not synced by Tidemark — not safe to format</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>The card was removed during verification — not verified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verification failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 verified; 1 junk or empty file is not in Drive (%2) — formatting deletes it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 verified; %2 junk or empty files are not in Drive (%3) — formatting deletes them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>a notification&apos;s title: %1 is the card&apos;s name, %2 its verdict</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
