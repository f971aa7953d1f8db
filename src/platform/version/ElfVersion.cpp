#include "platform/version/ElfVersion.h"

#include <QFile>
#include <QFileInfo>
#include <QByteArray>
#include <cstring>
#include <vector>

namespace version {
namespace {

// ELF constants (System V gABI).
constexpr unsigned char kElfClass32 = 1, kElfClass64 = 2;
constexpr unsigned char kElfDataLittle = 1, kElfDataBig = 2;
constexpr std::uint32_t kSectionTypeNote = 7; // SHT_NOTE
constexpr std::uint32_t kSegmentTypeNote = 4; // PT_NOTE

// Headers and note areas are small; a larger claim is damage, not a reason to read on.
constexpr std::uint64_t kMaxTableBytes = 4u << 20;
constexpr std::uint64_t kMaxNoteAreaBytes = 1u << 20;

// Reads pieces of a file by offset; every request is checked against the file's size.
class FileReader {
public:
    explicit FileReader(const QString& path) : fFile(path) {}

    bool open()
    {
        if (!QFileInfo(fFile.fileName()).isFile()) // no FIFO, device or folder
            return false;
        if (!fFile.open(QIODevice::ReadOnly))
            return false;
        fSize = static_cast<std::uint64_t>(fFile.size());
        return true;
    }

    std::optional<QByteArray> read(std::uint64_t offset, std::uint64_t count)
    {
        if (offset > fSize || count > fSize - offset)
            return std::nullopt;
        if (!fFile.seek(static_cast<qint64>(offset)))
            return std::nullopt;
        QByteArray bytes = fFile.read(static_cast<qint64>(count));
        if (static_cast<std::uint64_t>(bytes.size()) != count)
            return std::nullopt;
        return bytes;
    }

private:
    QFile fFile;
    std::uint64_t fSize = 0;
};

// Integers of the file's byte order at checked positions of a buffer.
class Decoder {
public:
    Decoder(const QByteArray& bytes, bool bigEndian) : fBytes(bytes), fBigEndian(bigEndian) {}

    bool has(std::uint64_t offset, std::uint64_t count) const
    {
        const auto size = static_cast<std::uint64_t>(fBytes.size());
        return offset <= size && count <= size - offset;
    }

    // Callers check has() first.
    std::uint64_t unsignedAt(std::uint64_t offset, int width) const
    {
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i) {
            const int index = fBigEndian ? i : width - 1 - i;
            value = (value << 8) | static_cast<unsigned char>(fBytes[static_cast<qsizetype>(offset) + index]);
        }
        return value;
    }

private:
    const QByteArray& fBytes;
    bool fBigEndian;
};

struct Area {
    std::uint64_t offset;
    std::uint64_t size;
    std::uint64_t alignment;
};

// Field positions of the two ELF classes.
struct Layout {
    int headerSize, word;                     // ELF header size, size of an address or offset
    int phoff, shoff, phentsize, phnum, shentsize, shnum;
    int minSectionEntry, shType, shOffset, shSize, shAlign;
    int minSegmentEntry, pType, pOffset, pFilesz, pAlign;
};

constexpr Layout kLayout32 = {52, 4, 28, 32, 42, 44, 46, 48, 40, 4, 16, 20, 32, 32, 0, 4, 16, 28};
constexpr Layout kLayout64 = {64, 8, 32, 40, 54, 56, 58, 60, 64, 4, 24, 32, 48, 56, 0, 8, 32, 48};

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Walks the notes of one area; the area's alignment (4, or 8 for some 64-bit notes)
// pads names and descriptors.
std::optional<FileVersion> findInArea(FileReader& file, const Area& area, bool bigEndian)
{
    if (area.size > kMaxNoteAreaBytes)
        return std::nullopt;
    const auto bytes = file.read(area.offset, area.size);
    if (!bytes)
        return std::nullopt;
    const Decoder note(*bytes, bigEndian);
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

// A header table (sections or segments) and where its entries keep the fields we need.
struct Table {
    std::uint64_t offset, entrySize, count;
    int minEntrySize, typeAt, offsetAt, sizeAt, alignAt;
    std::uint32_t noteType;
};

std::vector<Area> noteAreas(FileReader& file, const Table& t, bool bigEndian, int word)
{
    std::vector<Area> areas;
    if (t.offset == 0 || t.count == 0 || t.entrySize < static_cast<std::uint64_t>(t.minEntrySize)
        || t.count > kMaxTableBytes / t.entrySize)
        return areas;
    const auto table = file.read(t.offset, t.entrySize * t.count);
    if (!table)
        return areas;
    const Decoder entries(*table, bigEndian);
    for (std::uint64_t entry = 0; entry < t.entrySize * t.count; entry += t.entrySize) {
        if (entries.unsignedAt(entry + t.typeAt, 4) == t.noteType)
            areas.push_back({entries.unsignedAt(entry + t.offsetAt, word), entries.unsignedAt(entry + t.sizeAt, word),
                             entries.unsignedAt(entry + t.alignAt, word)});
    }
    return areas;
}

} // namespace

std::optional<FileVersion> readFileVersion(const QString& path)
{
    FileReader file(path);
    if (!file.open())
        return std::nullopt;
    const auto ident = file.read(0, 16);
    if (!ident || !ident->startsWith("\x7f" "ELF"))
        return std::nullopt;
    const auto elfClass = static_cast<unsigned char>((*ident)[4]);
    const auto elfData = static_cast<unsigned char>((*ident)[5]);
    if ((elfClass != kElfClass32 && elfClass != kElfClass64) || (elfData != kElfDataLittle && elfData != kElfDataBig))
        return std::nullopt;
    const bool bigEndian = elfData == kElfDataBig;
    const Layout& l = elfClass == kElfClass64 ? kLayout64 : kLayout32;

    const auto headerBytes = file.read(0, l.headerSize);
    if (!headerBytes)
        return std::nullopt;
    const Decoder header(*headerBytes, bigEndian);
    const std::uint64_t sectionTable = header.unsignedAt(l.shoff, l.word);
    const std::uint64_t sectionEntry = header.unsignedAt(l.shentsize, 2);
    std::uint64_t sectionCount = header.unsignedAt(l.shnum, 2);
    if (sectionCount == 0 && sectionTable != 0 && sectionEntry >= static_cast<std::uint64_t>(l.minSectionEntry)) {
        // Extended numbering: the real count stands in the first section's size field.
        if (const auto first = file.read(sectionTable, l.minSectionEntry))
            sectionCount = Decoder(*first, bigEndian).unsignedAt(l.shSize, l.word);
    }

    // Sections first; a file stripped of its section table still has the segments.
    const Table sections = {sectionTable, sectionEntry, sectionCount, l.minSectionEntry,
                            l.shType, l.shOffset, l.shSize, l.shAlign, kSectionTypeNote};
    const Table segments = {header.unsignedAt(l.phoff, l.word), header.unsignedAt(l.phentsize, 2),
                            header.unsignedAt(l.phnum, 2), l.minSegmentEntry,
                            l.pType, l.pOffset, l.pFilesz, l.pAlign, kSegmentTypeNote};
    std::vector<Area> areas = noteAreas(file, sections, bigEndian, l.word);
    const std::vector<Area> segmentAreas = noteAreas(file, segments, bigEndian, l.word);
    areas.insert(areas.end(), segmentAreas.begin(), segmentAreas.end());

    for (const Area& area : areas)
        if (auto version = findInArea(file, area, bigEndian))
            return version;
    return std::nullopt;
}

} // namespace version
