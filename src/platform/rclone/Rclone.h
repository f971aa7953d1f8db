#pragma once
// rclone, the program that copies files to and from storage of every kind (an SFTP
// server, S3, a mounted disk...), run as a child process without a shell. Which storage
// a remote name means is rclone's own configuration, as the user set it up
// (rclone config; RCLONE_CONFIG names another file). Nothing here ever asks rclone to
// overwrite or delete a remote file.
#include "platform/sysutils/SysUtils.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace rclone {

// The rclone program is not installed.
class Missing : public Exception {
public:
    Missing();
};

// rclone did not do what it was asked; the message is rclone's own reason, one line.
class Failure : public Exception {
public:
    using Exception::Exception;
};

// How long a remote that does not answer may hold one rclone run: the connection is
// given up after kConnectSeconds, a connection that goes silent after kIdleSeconds, and
// nothing is tried twice.
inline constexpr int kConnectSeconds = 15;
inline constexpr int kIdleSeconds = 30;

enum class CopyState { Identical, Missing, Different, Unproved };

struct FileComparison {
    QString Name;
    CopyState State = CopyState::Unproved;
    QString Why; // rclone's word on a copy not proved, when it gave one
};

struct Comparison {
    std::vector<FileComparison> Files; // one per name asked for, in the order asked
    bool SomeHashesUnchecked = false;  // a copy compared by size only (its hash unknown there)
    QString Reason;                    // rclone's error, when a copy was not proved for no reason of its own
};

// A directory on a remote, "nas:backups/firma3" or any path rclone takes.
class Remote {
public:
    explicit Remote(QString path);

    // The hash types the remote gives for its files; none means a copy can only be
    // proved by reading it back.
    QStringList HashTypes() const;
    // The names of the files directly in the directory; none when it does not exist yet.
    QStringList FileNames() const;
    // Copies the named files of a local directory that the remote does not hold under the
    // same name; a file already there is left as it is, whatever it holds.
    void CopyNew(const QByteArray& localDirectory, const QStringList& names) const;
    // Compares each named local file with its copy on the remote: by a hash both sides
    // give, or, with byReading, by reading the remote copy back.
    Comparison Compare(const QByteArray& localDirectory, const QStringList& names, bool byReading) const;

    const QString& Path() const { return fPath; }

private:
    QString fPath;
};

} // namespace rclone
