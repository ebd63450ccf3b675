#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the application folder (XDG_DATA_HOME) and the user's settings at a fresh temporary folder for one test.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const { return m_dir.path(); }
    QString applicationFolder() const; // <root>/data/Ferrywell

private:
    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
    QByteArray m_oldConfigHome;
};
