#pragma once
// A file's version record: four 16-bit numbers (major, minor, release, build) that the
// build writes into an ELF note of the program's own file (VersionNote.cpp.in).
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace version {

using FileVersion = std::array<std::uint16_t, 4>;

// Owner name and type of the note; its descriptor is the four numbers, 16 bits each,
// in the file's own byte order.
inline constexpr char kNoteName[] = "BackupVersion";
inline constexpr std::uint32_t kNoteType = 1;

// The version record of the file at a host path. No value when the file is missing,
// unreadable, not ELF (32 or 64 bit, either byte order), damaged, or has no such note.
// Never throws; every offset and size read from the file is checked against it.
std::optional<FileVersion> readFileVersion(const QString& path);

} // namespace version
