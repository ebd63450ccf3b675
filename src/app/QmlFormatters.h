#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The value formatters, for the views.
class QmlFormatters : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Formatters)
    QML_SINGLETON
    // The application icon as an image URL; empty when there is none.
    Q_PROPERTY(QString appIconSource READ appIconSource CONSTANT)

public:
    using QObject::QObject;

    Q_INVOKABLE QString formattedBytes(double bytes) const;
    Q_INVOKABLE QString formattedSpeed(double bytesPerSecond) const;
    // seconds may be null or undefined: no estimate.
    Q_INVOKABLE QString formattedETA(const QVariant& seconds) const;
    Q_INVOKABLE QString formattedDate(const QDateTime& date) const;

    QString appIconSource() const;
};
