// The bounds-checked ELF reader's check of a library before the dynamic loader maps it.
#include "platform/elf/ElfFile.h"
#include "support/ArchiveTestKit.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Resolves the 7z.so symbolic link in the programs directory to its target. Qt gives an empty name
// when the path is not a link, and the first test asserts that it is not empty.
QByteArray engineFile()
{
    return QFile::encodeName(QFile::symLinkTarget(QFile::decodeName(testkit::programsDirectory() + "/7z.so")));
}

// Where the last loadable segment ends in the file.
std::uint64_t endOfLoadableSegments(const QByteArray& library)
{
    // If the reader yields no segment list, the result stays 0, and the test's ASSERT_GT then
    // fails.
    elf::ElfFile file(library);
    std::uint64_t end = 0;
    if (const auto segments = file.segments())
        for (const elf::Area& segment : *segments)
            if (segment.type == elf::kSegmentLoad)
                end = std::max(end, segment.offset + segment.size);
    return end;
}

// Writes the low byte first. For example, the value 2 with width 2 stores 02 00 at offset and
// offset+1.
void putLittleEndian(QByteArray& bytes, qsizetype offset, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

TEST(ElfSharedObject, OnlyACompleteSharedObjectPasses)
{
    const QByteArray engine = engineFile();
    ASSERT_FALSE(engine.isEmpty()) << "no 7z.so link in " << testkit::programsDirectory().constData();
    const QByteArray whole = testkit::readHostFile(engine);
    const std::uint64_t loadEnd = endOfLoadableSegments(engine);
    // The end of the loadable segments must lie past the 64-byte ELF64 header and within the file,
    // or the truncated cases below would prove nothing.
    ASSERT_GT(loadEnd, 64u);
    ASSERT_LE(loadEnd, static_cast<std::uint64_t>(whole.size()));

    QByteArray asExecutable = whole;
    putLittleEndian(asExecutable, 16, 2, 2); // e_type ET_EXEC
    QByteArray hugeSegmentTable = whole;
    putLittleEndian(hugeSegmentTable, 56, 0xFFFF, 2); // e_phnum
    QByteArray segmentPastTheEnd = whole;
    // The table is made to start 8 bytes before the end of the file, so not even one entry fits.
    putLittleEndian(segmentPastTheEnd, 32, static_cast<std::uint64_t>(whole.size()) - 8, 8); // e_phoff

    const struct {
        const char* name;
        QByteArray contents;
        bool passes;
    } cases[] = {
        {"whole", whole, true},
        {"up to the end of its segments", whole.left(static_cast<qsizetype>(loadEnd)), true},
        {"one byte short of its segments", whole.left(static_cast<qsizetype>(loadEnd) - 1), false},
        {"cut at 1 MB", whole.left(1 << 20), false},
        {"only the ELF header", whole.left(64), false},
        {"cut inside the header", whole.left(40), false},
        {"empty", QByteArray(), false},
        {"text", "not a shared object", false},
        {"an executable", asExecutable, false},
        {"a segment table of 65535 entries", hugeSegmentTable, false},
        {"a segment table past the end", segmentPastTheEnd, false},
    };
    // Every case overwrites the same 7z.so path in one folder, so only the contents differ between
    // checks.
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = QFile::encodeName(folder.path()) + "/7z.so";
        testkit::writeHostFile(path, c.contents);
        // A file passes only when it is an ELF shared object whose header and segment table are
        // intact and whose loadable segments all fit within its length.
        EXPECT_EQ(elf::isCompleteSharedObject(path), c.passes);
    }
}

TEST(ElfSharedObject, WhatIsNoRegularFileFailsWithoutBlocking)
{
    QTemporaryDir folder;
    const QByteArray base = QFile::encodeName(folder.path());
    ASSERT_EQ(::mkfifo((base + "/fifo.so").constData(), 0644), 0);
    EXPECT_FALSE(elf::isCompleteSharedObject(base + "/fifo.so")); // opening it must not wait for a writer
    // A directory and a name that does not exist both fail as well.
    EXPECT_FALSE(elf::isCompleteSharedObject(base));
    EXPECT_FALSE(elf::isCompleteSharedObject(base + "/missing.so"));
}

} // namespace
