#include "platform/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The packaged template (packaging/tidemark-autostart.desktop), built into the library.
const QString templateResource = QStringLiteral(":/tidemark/autostart/tidemark.desktop");

// A path as one argument of a desktop entry's Exec key.
QString quotedForExec(const QString& path) {
    QString escaped = path;
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('"'), QLatin1Char('`'), QLatin1Char('$')})
        escaped.replace(c, QStringLiteral("\\") + c);
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The template with the program named by its full path when the one on PATH is not the one running (an install
// under a prefix the session's PATH lacks, a build tree).
QByteArray entryText() {
    QFile file(templateResource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    const QString running = QCoreApplication::applicationFilePath();
    const QString program = QFileInfo(running).fileName();
    const QString onPath = QStandardPaths::findExecutable(program);
    if (program == QLatin1String("tidemark") &&
        QFileInfo(onPath).canonicalFilePath() != QFileInfo(running).canonicalFilePath())
        text.replace(QStringLiteral("\nExec=tidemark "),
                     QStringLiteral("\nExec=") + quotedForExec(running) + QLatin1Char(' '));
    return text.toUtf8();
}

} // namespace

QString Autostart::entryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/tidemark.desktop");
}

bool Autostart::isEnabled() {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool Autostart::setEnabled(bool enabled) {
    const QString path = entryPath();
    if (!enabled)
        return !QFile::exists(path) || QFile::remove(path);
    const QByteArray text = entryText();
    if (text.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}
