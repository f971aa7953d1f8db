#pragma once
// Windows-form paths (C:\lumo\firma3) on this file system, through the Wine
// prefix's drive links (<prefix>/dosdevices/c:; without dosdevices the only drive is Z:,
// the root). The prefix is the one the run chose (useWinePrefix), else WINEPREFIX, else
// ~/.wine.
#include <QByteArray>
#include <QString>
#include <optional>

namespace files {

// The prefix the mappings go through now: the one chosen for the run, else WINEPREFIX,
// else ~/.wine (absolute, normalised; it may not exist).
QByteArray winePrefix();

// From now on in this process every mapping goes through prefix; none: through
// WINEPREFIX, else ~/.wine, again. A run chooses once, from its argument.
void useWinePrefix(const std::optional<QByteArray>& prefix);

// The prefix that holds hostPath (absolute or relative to the working directory): the
// nearest of the path and its ancestors that holds a dosdevices folder, by the path's
// text, else by its real path (a path reached through a link from outside a prefix).
std::optional<QByteArray> prefixContaining(const QByteArray& hostPath);

// Why drive letter cannot be reached through winePrefix(): the prefix does not exist,
// has no dosdevices folder, or no link for the drive. One sentence that names the prefix
// looked at and says what to set; none when the drive has its link.
std::optional<QString> driveMissingReason(QChar letter);

// Host path of a Windows-form path. Each component resolves to the entry of exactly
// that name, else to one whose name matches regardless of case; components that do
// not exist (a file about to be created) are kept as given. No value when the drive
// has no link or the path is not in Windows form. lookupError, where given, is set
// to why a directory on the way that is there could not be listed to look a name up
// regardless of case (errno), else to 0: the path may then miss an entry that exists.
std::optional<QByteArray> hostPathOf(const QString& windowsPath, int* lookupError = nullptr);

// Windows form of a host path (absolute or relative to the working directory), as
// `winepath -w` gives it in the prefix that holds the path (prefixContaining), else in
// winePrefix(): the nearest ancestor that is the very directory a drive's link leads to
// (same device and inode) gives the drive, whatever links lead there; the rest of the
// path keeps its own names. No value when no drive reaches it.
std::optional<QString> windowsPathOf(const QByteArray& hostPath);

// File names on disk are bytes. Valid UTF-8 decodes as such; every byte of a name
// that is not valid UTF-8 becomes U+EF00 + byte (the engine's own convention, which
// `7z x` turns back into the byte). encodeFileName is the exact inverse.
QString decodeFileName(const QByteArray& name);
QByteArray encodeFileName(const QString& name);

} // namespace files
