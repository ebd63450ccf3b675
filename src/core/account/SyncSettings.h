#pragma once

#include <QObject>
#include <QString>

class AccountFile;

// How uploads are filed and paced: the Drive target folder, date subfolders, the junk threshold, the upload speed
// limit and how long a run waits out an outage. Stored in auth.json beside the account; every setter writes its own
// member only, and a change made by another process is announced as well.
class SyncSettings : public QObject {
    Q_OBJECT

public:
    explicit SyncSettings(AccountFile& file, QObject* parent = nullptr);

    QString getTargetFolder() const;           // trimmed, or "DJI_Media"
    void setTargetFolder(const QString& text); // stores the trimmed text
    bool getCreateDateSubfolder() const;       // or true
    void setCreateDateSubfolder(bool flag);
    qint64 getMinVideoSizeMB() const;         // or 10
    void setMinVideoSizeMB(qint64 megabytes); // at least 1
    // Megabytes (10^6 bytes) per second, 0 = unlimited; a setter clamps to 0...maxUploadSpeedLimitMBps, and a
    // positive limit to at least minUploadSpeedLimitMBps (a tiny limit never turns into none).
    static constexpr double maxUploadSpeedLimitMBps = 10000;
    static constexpr double minUploadSpeedLimitMBps = 0.01;
    double getUploadSpeedLimitMBps() const; // or 0
    void setUploadSpeedLimitMBps(double megabytesPerSecond);
    // How long a run waits out a Drive outage (5xx, no connection, rate limits) before the file fails; minutes,
    // 0...maxOutageWaitMinutes, default 30.
    static constexpr double defaultOutageWaitMinutes = 30;
    static constexpr double maxOutageWaitMinutes = 24 * 60;
    double getOutageWaitMinutes() const;
    void setOutageWaitMinutes(double minutes);

Q_SIGNALS:
    // Any setting changed, here or in another process.
    void settingsChanged();

private:
    void saved(const QString& fileKey);

    AccountFile& m_file;
};
