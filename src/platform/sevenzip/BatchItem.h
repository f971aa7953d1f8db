#pragma once
// One file of the archive writer's batch: where it is read from, where it is stored,
// and the properties it is stored with.
#include "platform/files/PathForms.h"
#include <QByteArray>
#include <QString>
#include <cstdint>

struct BatchItem {
    // The directories and the folder are shared by every item of a request; the paths
    // built from them are made when asked, so a large batch holds one copy of each.
    WindowsPath directory;   // ending in "\"
    HostPath hostDirectory;  // the same on the host, ending in "/"
    QString archiveFolder;   // the folder as requested ("\" between its parts)
    QString name;          // one component even when it holds a "\"
    uint32_t attributes = 0;
    uint64_t creationTime = 0;  // FILETIME; 0 when unknown
    uint64_t lastWriteTime = 0; // FILETIME
    uint64_t size = 0;
    bool isDirectory = false;
    bool isAnti = false;

    // Windows form: directory + name, as messages name the source.
    QString sourcePath() const { return directory.text() + name; }
    // What is opened at the save: the entry's own bytes, as the name decodes losslessly.
    HostPath hostPath() const;
    // Windows form: folder + "\" + name, or the name alone.
    QString archivePath() const;
    // The path the engine stores: the folder's parts and the name joined by "/".
    QString enginePath() const;
};
