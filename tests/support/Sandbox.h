#pragma once

// The sandbox every test that touches files runs in, and small helpers for project files on disk.

#include "documents/ProjectFiles.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace corvane::testing {

// A private home folder (Documents, Trash, settings) per test, so nothing touches the real user's files.
class Sandbox {
public:
    Sandbox()
    {
        QVERIFY(m_dir.isValid());
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/.config")).toUtf8());
        QDir(m_dir.path()).mkpath(QStringLiteral(".local/share"));
        settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    }

    QString path(const QString &relative = {}) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
    }
    QString documentsFolder() const { return path(QStringLiteral("Documents/Corvane")); }
    FolderPreferences preferences() const { return FolderPreferences(settings.get()); }

    std::unique_ptr<QSettings> settings;

private:
    QTemporaryDir m_dir;
};

inline Project makeProject(const QString &name, int tasks = 2)
{
    Project project{QUuid::createUuid(), name, {}, false};
    for (int i = 0; i < tasks; ++i)
        project.graph.add(QStringLiteral("Task %1").arg(i + 1));
    if (tasks >= 2)
        project.graph.connect(1, 2);
    return project;
}

inline QUrl writeProject(const QString &folder, const Project &project)
{
    QDir().mkpath(folder);
    return ProjectFiles::create(project, QUrl::fromLocalFile(folder));
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The project as its file on disk holds it now: the current one, or the one with this id.
inline Project projectOnDisk(const Workspace &workspace, const std::optional<QUuid> &id = std::nullopt)
{
    return ProjectFiles::decode(readBytes((id ? workspace.fileURL(*id) : workspace.fileURL()).toLocalFile()));
}

// Every file of a folder with its bytes.
inline QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        contents.insert(name, readBytes(QDir(folder).filePath(name)));
    return contents;
}

} // namespace corvane::testing
