#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class DeviceDetector;

// The connected DJI volumes of one panel instance, as lines of text, over a detector of its own.
class ConnectedCards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList names READ names NOTIFY namesChanged)

public:
    explicit ConnectedCards(QObject* parent = nullptr);
    ~ConnectedCards() override;

    QStringList names() const;

Q_SIGNALS:
    void namesChanged();

private:
    DeviceDetector* m_detector;
};
