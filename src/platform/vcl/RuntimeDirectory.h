#pragma once
// Qt's runtime directory for a run whose environment names none (cron gives no
// XDG_RUNTIME_DIR). Qt would fall back to <temp>/runtime-<user> itself, but says so on
// stderr before the program's first line; given a directory of ours, it says nothing.
#include <QByteArray>

namespace Vcl {

// While it lives, an unset or empty XDG_RUNTIME_DIR names a directory of ours (owner only,
// mode 0700): Qt's own fallback <temp>/runtime-<user> when that is such a directory or can
// be made one, else a new private directory, removed again with this object. <temp> is
// TMPDIR, else /tmp. A XDG_RUNTIME_DIR that is set is left as it is, and so are Qt's
// warnings about it.
class TRuntimeDirectory {
public:
    TRuntimeDirectory();
    ~TRuntimeDirectory();
    TRuntimeDirectory(const TRuntimeDirectory&) = delete;
    TRuntimeDirectory& operator=(const TRuntimeDirectory&) = delete;

    // What XDG_RUNTIME_DIR was set to; empty when it was set before or nothing could be made.
    const QByteArray& Path() const { return fPath; }

private:
    QByteArray fPath;
    bool fPrivate = false; // made for this run alone: removed at the end
};

} // namespace Vcl
