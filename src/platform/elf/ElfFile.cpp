// A bounds-checked reader of ELF files.
#include "platform/elf/ElfFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace elf {

// Field positions of the two ELF classes.
struct ElfFile::Layout {
    // After word, every field is a byte offset: the header fields count from the start of the
    // header, the sh and p fields from the start of one table entry. minSectionEntry and
    // minSegmentEntry are the least entry sizes that table() accepts.
    int headerSize, word;                     // ELF header size, size of an address or offset
    int type, phoff, shoff, phentsize, phnum, shentsize, shnum;
    int minSectionEntry, shType, shOffset, shSize, shAlign;
    int minSegmentEntry, pType, pOffset, pFilesz, pAlign;
};

namespace {

constexpr unsigned char kElfClass32 = 1, kElfClass64 = 2;
constexpr unsigned char kElfDataLittle = 1, kElfDataBig = 2;

// The values follow the order of Layout's members.
constexpr ElfFile::Layout kLayout32 = {52, 4, 16, 28, 32, 42, 44, 46, 48, 40, 4, 16, 20, 32, 32, 0, 4, 16, 28};
constexpr ElfFile::Layout kLayout64 = {64, 8, 16, 32, 40, 54, 56, 58, 60, 64, 4, 24, 32, 48, 56, 0, 8, 32, 48};

// Header tables are small; a larger claim is damage.
constexpr std::uint64_t kMaxTableBytes = 4u << 20;

} // namespace

std::uint64_t Decoder::unsignedAt(std::uint64_t offset, int width) const
{
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        // The most significant byte goes in first. In little-endian order, bytes 0x34 0x12 with
        // width 2 read index 1, then index 0, giving 0x1234.
        const int index = fBigEndian ? i : width - 1 - i;
        value = (value << 8) | static_cast<unsigned char>(fBytes[static_cast<qsizetype>(offset) + index]);
    }
    return value;
}

ElfFile::ElfFile(const QByteArray& hostPath)
{
    // Without blocking on a FIFO; what is not a regular file is not read at all.
    fFd = ::open(hostPath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat status;
    if (fFd < 0 || ::fstat(fFd, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    // fSize must be set before the first read(), which checks every request against it.
    fSize = static_cast<std::uint64_t>(status.st_size);
    const auto ident = read(0, 16);
    if (!ident || !ident->startsWith("\x7f" "ELF"))
        return;
    const auto elfClass = static_cast<unsigned char>((*ident)[4]);
    const auto elfData = static_cast<unsigned char>((*ident)[5]);
    if ((elfClass != kElfClass32 && elfClass != kElfClass64) || (elfData != kElfDataLittle && elfData != kElfDataBig))
        return;
    const Layout& layout = elfClass == kElfClass64 ? kLayout64 : kLayout32;
    // A file shorter than its class's header fails here, so isElf() stays false.
    auto header = read(0, static_cast<std::uint64_t>(layout.headerSize));
    if (!header)
        return;
    fHeader = *header;
    fBigEndian = elfData == kElfDataBig;
    // fLayout is set last, so any earlier return leaves the file reading as not ELF.
    fLayout = &layout;
}

ElfFile::~ElfFile()
{
    if (fFd >= 0)
        ::close(fFd);
}

std::uint16_t ElfFile::type() const
{
    return fLayout ? static_cast<std::uint16_t>(Decoder(fHeader, fBigEndian).unsignedAt(fLayout->type, 2)) : 0;
}

std::optional<QByteArray> ElfFile::read(std::uint64_t offset, std::uint64_t count)
{
    // The second test is made only once offset <= fSize holds, so fSize - offset cannot wrap.
    if (fFd < 0 || offset > fSize || count > fSize - offset)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    std::uint64_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fFd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        // A read interrupted by a signal is retried; it is not a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt; // a read error, or the file shrank
        done += static_cast<std::uint64_t>(got);
    }
    return bytes;
}

std::optional<std::vector<Area>> ElfFile::sections()
{
    if (!fLayout)
        return std::nullopt;
    const Layout& l = *fLayout;
    const Decoder header(fHeader, fBigEndian);
    const std::uint64_t offset = header.unsignedAt(l.shoff, l.word);
    const std::uint64_t entrySize = header.unsignedAt(l.shentsize, 2);
    std::uint64_t count = header.unsignedAt(l.shnum, 2);
    // If the first entry cannot be read, count stays 0 and the result is an empty list.
    if (count == 0 && offset != 0 && entrySize >= static_cast<std::uint64_t>(l.minSectionEntry)) {
        // Extended numbering: the real count stands in the first section's size field.
        if (const auto first = read(offset, static_cast<std::uint64_t>(l.minSectionEntry)))
            count = Decoder(*first, fBigEndian).unsignedAt(l.shSize, l.word);
    }
    return table(offset, entrySize, count, true);
}

std::optional<std::vector<Area>> ElfFile::segments()
{
    if (!fLayout)
        return std::nullopt;
    const Decoder header(fHeader, fBigEndian);
    return table(header.unsignedAt(fLayout->phoff, fLayout->word), header.unsignedAt(fLayout->phentsize, 2),
                 header.unsignedAt(fLayout->phnum, 2), false);
}

std::optional<std::vector<Area>> ElfFile::table(std::uint64_t offset, std::uint64_t entrySize, std::uint64_t count,
                                                bool ofSections)
{
    std::vector<Area> areas;
    // An absent table gives an empty list, not a failure.
    if (offset == 0 || count == 0)
        return areas;
    const Layout& l = *fLayout;
    const int minEntry = ofSections ? l.minSectionEntry : l.minSegmentEntry;
    // Short-circuit order matters: an entrySize of 0 is rejected before the division. The limit
    // also keeps entrySize * count from overflowing.
    if (entrySize < static_cast<std::uint64_t>(minEntry) || count > kMaxTableBytes / entrySize)
        return std::nullopt;
    const auto bytes = read(offset, entrySize * count);
    if (!bytes)
        return std::nullopt;
    const Decoder entries(*bytes, fBigEndian);
    const int typeAt = ofSections ? l.shType : l.pType;
    const int offsetAt = ofSections ? l.shOffset : l.pOffset;
    const int sizeAt = ofSections ? l.shSize : l.pFilesz;
    const int alignAt = ofSections ? l.shAlign : l.pAlign;
    // Each read stays within its entry because entrySize is at least the minimum entry size. The
    // buffer holds exactly entrySize * count bytes.
    for (std::uint64_t entry = 0; entry < entrySize * count; entry += entrySize)
        areas.push_back({static_cast<std::uint32_t>(entries.unsignedAt(entry + typeAt, 4)),
                         entries.unsignedAt(entry + offsetAt, l.word), entries.unsignedAt(entry + sizeAt, l.word),
                         entries.unsignedAt(entry + alignAt, l.word)});
    return areas;
}

bool isCompleteSharedObject(const QByteArray& hostPath)
{
    ElfFile file(hostPath);
    if (!file.isElf() || file.type() != kTypeSharedObject)
        return false;
    const std::optional<std::vector<Area>> segments = file.segments();
    // A missing or damaged segment table, or one with no entries, fails the check.
    if (!segments || segments->empty())
        return false;
    bool loadsAnything = false;
    for (const Area& segment : *segments) {
        if (segment.type != kSegmentLoad)
            continue;
        // Offset is checked before the subtraction, so file.size() - segment.offset cannot wrap.
        // Segments other than PT_LOAD are not checked.
        if (segment.offset > file.size() || segment.size > file.size() - segment.offset)
            return false;
        loadsAnything = true;
    }
    // A library with no loadable segment counts as incomplete.
    return loadsAnything;
}

} // namespace elf
