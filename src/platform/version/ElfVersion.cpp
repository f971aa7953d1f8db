// A file's version record, read from its ELF notes.
#include "platform/version/ElfVersion.h"

#include "platform/elf/ElfFile.h"

#include <QByteArray>
#include <QFile>
#include <cstring>
#include <vector>

namespace version {
namespace {

// Note areas are small; a larger claim is damage, not a reason to read on.
constexpr std::uint64_t kMaxNoteAreaBytes = 1u << 20;

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Walks the notes of one area; the area's alignment (4, or 8 for some 64-bit notes)
// pads names and descriptors.
std::optional<FileVersion> findInArea(elf::ElfFile& file, const elf::Area& area)
{
    if (area.size > kMaxNoteAreaBytes)
        return std::nullopt;
    const auto bytes = file.read(area.offset, area.size);
    if (!bytes)
        return std::nullopt;
    const elf::Decoder note(*bytes, file.bigEndian());
    const std::uint64_t alignment = area.alignment == 8 ? 8 : 4;

    std::uint64_t at = 0;
    while (note.has(at, 12)) {
        const std::uint64_t nameSize = note.unsignedAt(at, 4);
        const std::uint64_t descriptorSize = note.unsignedAt(at + 4, 4);
        const std::uint64_t type = note.unsignedAt(at + 8, 4);
        const std::uint64_t nameAt = at + 12;
        if (!note.has(nameAt, nameSize))
            return std::nullopt;
        const std::uint64_t descriptorAt = alignUp(nameAt + nameSize, alignment);
        if (!note.has(descriptorAt, descriptorSize))
            return std::nullopt;

        if (nameSize == sizeof(kNoteName) && type == kNoteType && descriptorSize == 8
            && std::memcmp(bytes->constData() + nameAt, kNoteName, sizeof(kNoteName)) == 0) {
            FileVersion version{};
            for (std::size_t i = 0; i < version.size(); ++i)
                version[i] = static_cast<std::uint16_t>(note.unsignedAt(descriptorAt + 2 * i, 2));
            return version;
        }
        at = alignUp(descriptorAt + descriptorSize, alignment);
    }
    return std::nullopt;
}

// The areas of one type in a table; none from a damaged table.
void appendAreas(std::vector<elf::Area>& areas, const std::optional<std::vector<elf::Area>>& table, std::uint32_t type)
{
    if (table)
        for (const elf::Area& area : *table)
            if (area.type == type)
                areas.push_back(area);
}

} // namespace

std::optional<FileVersion> readFileVersion(const QString& path)
{
    elf::ElfFile file(QFile::encodeName(path));
    if (!file.isElf())
        return std::nullopt;
    // Sections first; a file stripped of its section table still has the segments.
    std::vector<elf::Area> areas;
    appendAreas(areas, file.sections(), elf::kSectionNote);
    appendAreas(areas, file.segments(), elf::kSegmentNote);
    for (const elf::Area& area : areas)
        if (auto version = findInArea(file, area))
            return version;
    return std::nullopt;
}

} // namespace version
