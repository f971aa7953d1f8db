#pragma once
// An ELF file (32 or 64 bit, either byte order) read with every offset and size it
// claims checked against the file itself: a damaged or hostile file reads as having
// nothing, never as a crash. Used for the version record and to check a library before
// the dynamic loader maps it.
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace elf {

// Constants of the System V gABI.
inline constexpr std::uint16_t kTypeSharedObject = 3; // ET_DYN
inline constexpr std::uint32_t kSegmentLoad = 1;      // PT_LOAD
inline constexpr std::uint32_t kSegmentNote = 4;      // PT_NOTE
inline constexpr std::uint32_t kSectionNote = 7;      // SHT_NOTE

// A section or a segment: its type and where its bytes lie in the file.
struct Area {
    std::uint32_t type;
    std::uint64_t offset;
    std::uint64_t size; // bytes in the file (sh_size, p_filesz)
    std::uint64_t alignment;
};

// Integers of the file's byte order at positions of a buffer.
class Decoder {
public:
    Decoder(const QByteArray& bytes, bool bigEndian) : fBytes(bytes), fBigEndian(bigEndian) {}

    bool has(std::uint64_t offset, std::uint64_t count) const
    {
        const auto size = static_cast<std::uint64_t>(fBytes.size());
        return offset <= size && count <= size - offset;
    }

    // Callers check has() first.
    std::uint64_t unsignedAt(std::uint64_t offset, int width) const;

private:
    const QByteArray& fBytes;
    bool fBigEndian;
};

class ElfFile {
public:
    // Opens the file at a host path and reads its header. Only a regular file is read
    // (no FIFO, device or folder).
    explicit ElfFile(const QByteArray& hostPath);
    ~ElfFile();
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    // Whether the file could be read and starts with a complete ELF header.
    bool isElf() const { return fLayout != nullptr; }
    bool bigEndian() const { return fBigEndian; }
    std::uint16_t type() const; // e_type
    std::uint64_t size() const { return fSize; }

    // The section and the segment tables. An empty list when the file has no such
    // table; no value when the table does not lie within the file or claims an
    // unreasonable size (damage, not a reason to read on).
    std::optional<std::vector<Area>> sections();
    std::optional<std::vector<Area>> segments();

    // count bytes at offset, when they lie within the file.
    std::optional<QByteArray> read(std::uint64_t offset, std::uint64_t count);

    struct Layout;

private:
    std::optional<std::vector<Area>> table(std::uint64_t offset, std::uint64_t entrySize, std::uint64_t count,
                                           bool ofSections);

    int fFd = -1;
    std::uint64_t fSize = 0;
    bool fBigEndian = false;
    const Layout* fLayout = nullptr; // null when the file is not ELF
    QByteArray fHeader;
};

// Whether the file at a host path is an ELF shared object whose segment table and
// loadable segments lie wholly within the file: what the dynamic loader maps. A
// truncated library fails this, where loading it would fault on a page past its end.
bool isCompleteSharedObject(const QByteArray& hostPath);

} // namespace elf
