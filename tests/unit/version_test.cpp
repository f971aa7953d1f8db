// The version record: written by the build into a program's own file, read back from
// any file, and turned into the version text.
#include "utiAguardeGeral.h"
#include "platform/version/ElfVersion.h"
#include "support/ArchiveTestKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// This test program carries this record (tests/CMakeLists.txt).
constexpr char kOwnVersion[] = "65535.0.7.65535";

// Integers in either byte order at given positions of a growing buffer.
class ByteWriter {
public:
    // Bytes are stored low first unless bigEndian is set: put(0, 0x0102, 2) writes 02 01, or 01 02
    // for big-endian.
    explicit ByteWriter(bool bigEndian) : fBigEndian(bigEndian) {}

    // Writes the low width bytes of value at offset, first growing the buffer with zeros, so
    // fields can be set in any order and a later put overwrites an earlier one.
    void put(std::size_t offset, std::uint64_t value, int width)
    {
        if (fBytes.size() < static_cast<qsizetype>(offset + width))
            fBytes.resize(static_cast<qsizetype>(offset + width), '\0');
        for (int i = 0; i < width; ++i) {
            // Little-endian takes byte i from bit 8*i; big-endian reverses the order, so byte 0
            // holds the highest of the width bytes.
            const int shift = 8 * (fBigEndian ? width - 1 - i : i);
            fBytes[static_cast<qsizetype>(offset + i)] = static_cast<char>((value >> shift) & 0xff);
        }
    }
    void append(std::uint64_t value, int width) { put(static_cast<std::size_t>(fBytes.size()), value, width); }
    void appendBytes(const QByteArray& bytes) { fBytes.append(bytes); }
    // Only grows; a size below the current one leaves the buffer as it is.
    void extendTo(std::uint64_t size) { fBytes.resize(std::max(fBytes.size(), static_cast<qsizetype>(size)), '\0'); }
    // Appends zeros until the size is a multiple of alignment, so alignment must not be zero.
    void padTo(int alignment)
    {
        while (fBytes.size() % alignment)
            fBytes.append('\0');
    }
    const QByteArray& bytes() const { return fBytes; }

private:
    bool fBigEndian;
    QByteArray fBytes;
};

struct Note {
    QByteArray name; // without the terminating zero
    std::uint32_t type;
    QByteArray descriptor;
};

// The descriptor is the four numbers as 16-bit integers in the file's byte order, 8 bytes in all;
// owner name and type come from the reader's own constants.
Note versionNote(std::array<std::uint16_t, 4> numbers, bool bigEndian)
{
    ByteWriter descriptor(bigEndian);
    for (auto n : numbers)
        descriptor.append(n, 2);
    return {version::kNoteName, version::kNoteType, descriptor.bytes()};
}

enum class Tables { SectionsAndSegments, SectionsOnly, SegmentsOnly };

// The defaults give 64-bit little-endian with both tables and 4-byte note alignment, the shape
// every buildElf({}, ...) call gets.
struct ElfShape {
    bool is64 = true;
    bool bigEndian = false;
    Tables tables = Tables::SectionsAndSegments;
    int noteAlignment = 4;
};

struct ElfFile {
    QByteArray bytes;
    qsizetype notesAt;      // where the first note starts
    qsizetype sectionTable; // 0 without one
};

// A minimal ELF file: header, one PT_NOTE program header, the notes, and a section
// table of the null section and one SHT_NOTE section.
ElfFile buildElf(const ElfShape& shape, const std::vector<Note>& notes)
{
    // Sizes per ELF class: address-sized words, a header of 64 or 52 bytes, a program header entry
    // of 56 or 32, a section header entry of 64 or 40.
    const int word = shape.is64 ? 8 : 4;
    const int headerSize = shape.is64 ? 64 : 52;
    const int segmentEntry = shape.is64 ? 56 : 32;
    const int sectionEntry = shape.is64 ? 64 : 40;
    const bool withSegments = shape.tables != Tables::SectionsOnly;
    const bool withSections = shape.tables != Tables::SegmentsOnly;

    ByteWriter notesArea(shape.bigEndian);
    // Each note is namesz, descsz and type as 4-byte words, then the name with its zero and then
    // the descriptor, each padded to the note alignment; namesz counts the zero. The build-id note
    // comes to 12 + 4 + 20 = 36 bytes at alignment 4 and 40 at alignment 8.
    for (const Note& n : notes) {
        notesArea.append(static_cast<std::uint64_t>(n.name.size()) + 1, 4);
        notesArea.append(static_cast<std::uint64_t>(n.descriptor.size()), 4);
        notesArea.append(n.type, 4);
        notesArea.appendBytes(n.name + '\0');
        notesArea.padTo(shape.noteAlignment);
        notesArea.appendBytes(n.descriptor);
        notesArea.padTo(shape.noteAlignment);
    }
    const std::uint64_t segmentTable = withSegments ? headerSize : 0;
    // Notes follow the header and, if present, the single program header: at 120 for 64-bit with
    // segments, at 64 without.
    const std::uint64_t notesAt = headerSize + (withSegments ? segmentEntry : 0);
    const std::uint64_t notesSize = static_cast<std::uint64_t>(notesArea.bytes().size());
    // Rounded up to a multiple of 8 after the notes; for example, notes ending at 125 put the
    // table at 128.
    const std::uint64_t sectionTable = withSections ? (notesAt + notesSize + 7) / 8 * 8 : 0;

    ByteWriter elf(shape.bigEndian);
    // e_ident: magic, class (1 for 32-bit, 2 for 64-bit), data encoding (1 little, 2 big) and
    // version; the rest of its 16 bytes stays zero.
    elf.appendBytes(QByteArray("\x7f" "ELF", 4));
    elf.append(shape.is64 ? 2 : 1, 1);
    elf.append(shape.bigEndian ? 2 : 1, 1);
    elf.append(1, 1); // EV_CURRENT
    elf.put(16, 2, 2); // ET_EXEC
    // e_machine 62 (x86-64) or 3 (i386), then e_version 1.
    elf.put(18, shape.is64 ? 62 : 3, 2);
    elf.put(20, 1, 4);
    // e_phoff sits at 32 or 28 and e_shoff one word later; 0 in either marks a missing table.
    const int phoff = shape.is64 ? 32 : 28;
    elf.put(phoff, segmentTable, word);
    elf.put(phoff + word, sectionTable, word);
    // e_ehsize, e_phentsize, e_phnum, e_shentsize and e_shnum as 2-byte fields from 52 for 64-bit
    // or 40 for 32-bit; e_shnum 2 counts the null and the note section, and e_shstrndx stays 0.
    const int sizes = phoff + 2 * word + 4; // after e_flags
    elf.put(sizes, headerSize, 2);
    elf.put(sizes + 2, withSegments ? segmentEntry : 0, 2);
    elf.put(sizes + 4, withSegments ? 1 : 0, 2);
    elf.put(sizes + 6, withSections ? sectionEntry : 0, 2);
    elf.put(sizes + 8, withSections ? 2 : 0, 2);

    if (withSegments) {
        const std::uint64_t at = segmentTable;
        // One PT_NOTE segment over exactly the notes area, with p_offset, p_filesz and p_memsz set
        // to it and p_align set to the note alignment; offsets follow each class's layout, where
        // 32-bit keeps p_flags after p_memsz.
        elf.put(at, 4, 4); // PT_NOTE
        elf.put(at + (shape.is64 ? 8 : 4), notesAt, word);
        elf.put(at + (shape.is64 ? 32 : 16), notesSize, word);
        elf.put(at + (shape.is64 ? 40 : 20), notesSize, word);
        elf.put(at + (shape.is64 ? 48 : 28), shape.noteAlignment, word);
    }
    elf.extendTo(notesAt);
    elf.appendBytes(notesArea.bytes());
    if (withSections) {
        // The zero entry left at sectionTable is the null section; the next entry is the SHT_NOTE
        // section pointing at the same notes area.
        elf.padTo(8);
        elf.extendTo(sectionTable + sectionEntry); // the null section
        const std::uint64_t at = sectionTable + sectionEntry;
        elf.put(at + 4, 7, 4); // SHT_NOTE
        elf.put(at + (shape.is64 ? 24 : 16), notesAt, word);
        elf.put(at + (shape.is64 ? 32 : 20), notesSize, word);
        elf.put(at + (shape.is64 ? 48 : 32), shape.noteAlignment, word);
        elf.extendTo(at + sectionEntry);
    }
    return {elf.bytes(), static_cast<qsizetype>(notesAt), static_cast<qsizetype>(sectionTable)};
}

class VersionRecord : public ::testing::Test {
protected:
    // Writes the bytes to a file in the fixture's temporary folder and gives its path; a later
    // write with the same name replaces that file.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

// A build-id note of type 3 with a 20-byte descriptor. It is placed before the version note, so
// the reader must step over a note that is not its own.
const Note kBuildIdNote = {"GNU", 3, QByteArray(20, '\x5a')};

} // namespace

TEST_F(VersionRecord, RunningProgramCarriesTheVersionTheBuildWrote)
{
    // Reading the running program and reading its file by path must both find the record the build
    // wrote.
    EXPECT_EQ(GetExeVersionText(), kOwnVersion);
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), kOwnVersion);
}

TEST_F(VersionRecord, ReadsEveryElfClassByteOrderAndTable)
{
    // 2 classes × 2 byte orders × 3 table sets × 2 alignments gives 24 files, found through
    // sections only, segments only or both.
    for (bool is64 : {true, false})
        for (bool bigEndian : {false, true})
            for (Tables tables : {Tables::SectionsAndSegments, Tables::SectionsOnly, Tables::SegmentsOnly})
                for (int alignment : {4, 8}) {
                    const ElfShape shape{is64, bigEndian, tables, alignment};
                    const QString path = write("prog", buildElf(shape, {kBuildIdNote, versionNote({1, 2, 3, 4}, bigEndian)}).bytes);
                    SCOPED_TRACE(testing::Message() << "64-bit " << is64 << ", big-endian " << bigEndian << ", tables "
                                                    << int(tables) << ", alignment " << alignment);
                    EXPECT_EQ(GetFileVersionText(path), "1.2.3.4");
                }
}

TEST_F(VersionRecord, NumbersAreUnsignedSixteenBitWithoutLeadingZeros)
{
    // 32768 and 65535 would turn negative if read as signed; the texts also show no padding with
    // zeros.
    const struct {
        std::array<std::uint16_t, 4> numbers;
        const char* text;
    } cases[] = {
        {{65535, 65535, 65535, 65535}, "65535.65535.65535.65535"},
        {{0, 0, 0, 0}, "0.0.0.0"},
        {{3, 0, 1, 12}, "3.0.1.12"},
        {{32768, 10, 100, 1000}, "32768.10.100.1000"},
    };
    for (const auto& c : cases) {
        const QString path = write("prog", buildElf({}, {versionNote(c.numbers, false)}).bytes);
        EXPECT_EQ(GetFileVersionText(path), c.text);
    }
}

TEST_F(VersionRecord, FilesWithoutARecordGiveEmptyText)
{
    // Near misses that must not count: the right owner with the next type number, a 6-byte
    // descriptor where 8 are needed, and a different owner name.
    const Note wrongType = {version::kNoteName, version::kNoteType + 1, versionNote({1, 2, 3, 4}, false).descriptor};
    const Note shortDescriptor = {version::kNoteName, version::kNoteType, QByteArray(6, '\1')};
    const Note otherOwner = {"BackupVersio", version::kNoteType, versionNote({1, 2, 3, 4}, false).descriptor};
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"ELF with other notes only", write("gnu", buildElf({}, {kBuildIdNote}).bytes)},
        {"our name, another type", write("type", buildElf({}, {wrongType}).bytes)},
        {"descriptor of 6 bytes", write("short", buildElf({}, {shortDescriptor}).bytes)},
        {"another owner", write("owner", buildElf({}, {otherOwner}).bytes)},
        {"text file", write("readme.txt", "\x7f" "ELG not an ELF file\n")},
        {"empty file", write("empty", {})},
        {"only the magic", write("magic", "\x7f" "ELF")},
        {"missing file", dir.filePath("nothing-here")},
        {"folder", dir.path()},
        {"empty name", QString()},
    };
    // Non-ELF files, ELF files without the record, a missing path, a folder and an empty name each
    // give an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(GetFileVersionText(c.path), QString()) << c.what;

    if (QFile::exists("/bin/true")) { // a system program: ELF without our note
        EXPECT_EQ(GetFileVersionText("/bin/true"), QString());
    }
}

TEST_F(VersionRecord, UnreadableFileGivesEmptyText)
{
    const QString path = write("locked", buildElf({}, {versionNote({1, 2, 3, 4}, false)}).bytes);
    // Clears every permission bit, then tries one open to see whether this process can read the
    // file anyway; if it can, the case cannot be tested and is skipped.
    QFile::setPermissions(path, QFileDevice::Permissions());
    testkit::ScopedNoFileOverride asAUser; // root reads any file otherwise
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that read any file";
    EXPECT_EQ(GetFileVersionText(path), QString());
}

TEST_F(VersionRecord, EveryTruncationIsReadSafely)
{
    // 64-bit little-endian and 32-bit big-endian, each cut to every length from 0 to one byte
    // short of whole; every cut must give nothing or the right record.
    for (const ElfShape& shape : {ElfShape{true, false}, ElfShape{false, true}}) {
        const QByteArray whole = buildElf(shape, {kBuildIdNote, versionNote({1, 2, 3, 4}, shape.bigEndian)}).bytes;
        for (qsizetype length = 0; length < whole.size(); ++length) {
            const QString text = GetFileVersionText(write("cut", whole.left(length)));
            // A file cut after the notes may still hold them through its program headers.
            EXPECT_TRUE(text.isEmpty() || text == "1.2.3.4") << "length " << length;
        }
    }
}

TEST_F(VersionRecord, DamagedHeadersAndNotesGiveEmptyTextOrTheRecord)
{
    const ElfFile elf = buildElf({}, {kBuildIdNote, versionNote({1, 2, 3, 4}, false)});
    // The second section header, the SHT_NOTE one; in the default 64-bit shape its sh_offset is at
    // +24 and its sh_size at +32.
    const qsizetype noteSection = elf.sectionTable + 64;
    // 36 bytes for the build-id note (12 header, 4 name, 20 descriptor), plus 28 for our note's
    // header and padded name.
    const qsizetype descriptorAt = elf.notesAt + 36 + 28; // after the GNU note, our header and name

    // Fields that a damaged file may claim: huge tables, sizes that run past the end.
    const struct {
        // Offsets into the 64-bit header: 32 e_phoff, 40 e_shoff, 54 e_phentsize, 56 e_phnum, 58
        // e_shentsize, 60 e_shnum.
        const char* what;
        qsizetype offset;
        std::uint64_t value;
        int width;
    } fields[] = {
        {"section table far beyond the end", 40, 0x7fffffffffffffffull, 8},
        {"section table at the last byte", 40, static_cast<std::uint64_t>(elf.bytes.size() - 1), 8},
        {"65535 sections", 60, 0xffff, 2},
        {"section count 0 and a huge extended count", 60, 0, 2},
        {"section entry of 1 byte", 58, 1, 2},
        {"segment table far beyond the end", 32, 0xfffffffffffffff0ull, 8},
        {"65535 segments", 56, 0xffff, 2},
        {"segment entry of 0 bytes", 54, 0, 2},
        {"note section at 2^64-8", noteSection + 24, 0xfffffffffffffff8ull, 8},
        {"note section size 2^64-1", noteSection + 32, 0xffffffffffffffffull, 8},
        {"note section size 1 GiB", noteSection + 32, 1ull << 30, 8},
        {"first name size 4 GiB", elf.notesAt, 0xffffffffu, 4},
        {"first descriptor size 4 GiB", elf.notesAt + 4, 0xffffffffu, 4},
        {"first descriptor size one past", elf.notesAt + 4, 21, 4},
        {"our descriptor size one past the end", elf.notesAt + 36 + 4, 9, 4},
    };
    // Each case patches a fresh copy, writing value little-endian over width bytes at offset, so
    // the cases do not add up.
    for (const auto& field : fields) {
        QByteArray bytes = elf.bytes;
        ByteWriter patch(false);
        patch.put(0, field.value, field.width);
        bytes.replace(field.offset, field.width, patch.bytes());
        // With e_shnum 0 the real count is read from the null section's sh_size, so that field is
        // filled with 0xff bytes to claim a huge count.
        if (std::string(field.what).starts_with("section count 0")) // the null section's size field
            bytes.replace(elf.sectionTable + 32, 8, QByteArray(8, '\xff'));
        const QString text = GetFileVersionText(write("damaged", bytes));
        EXPECT_TRUE(text.isEmpty() || text == "1.2.3.4") << field.what;
    }

    // And random damage anywhere: never a crash, and while our numbers are intact no other text.
    QRandomGenerator random(4);
    // The fixed seed gives the same 1000 damaged files on every run; each round changes 1 to 4
    // random bytes.
    for (int round = 0; round < 1000; ++round) {
        QByteArray bytes = elf.bytes;
        for (int flips = 1 + random.bounded(4); flips > 0; --flips)
            bytes[random.bounded(bytes.size())] = static_cast<char>(random.bounded(256));
        const QString text = GetFileVersionText(write("random", bytes));
        // The text is checked only while the 8 descriptor bytes are untouched, because a change
        // there can form another valid version.
        if (bytes.mid(descriptorAt, 8) == elf.bytes.mid(descriptorAt, 8)) {
            EXPECT_TRUE(text.isEmpty() || text == "1.2.3.4") << "round " << round;
        }
    }
}
