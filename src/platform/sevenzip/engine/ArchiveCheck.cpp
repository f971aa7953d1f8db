// The read-back check of an archive just written, through the engine's reader.
#include "platform/sevenzip/engine/ArchiveCheck.h"
#include "platform/files/SystemError.h"
#include "platform/sevenzip/engine/EngineLibrary.h"
#include "platform/sevenzip/engine/FileStreams.h"
#include "platform/sevenzip/engine/OpenedArchive.h"
#include "platform/sysutils/SysUtils.h"
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace sevenzip {

using namespace engine;

namespace {

class Checker {
public:
    explicit Checker(const QString& displayPath) : fDisplayPath(displayPath) {}

    void run(const EngineLibrary& library, const GUID& classId, int fd, const std::vector<BatchItem>& batch,
             const SourceReadLog& sources);

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw Exception(QStringLiteral("The new archive \"%1\" failed its check: %2").arg(fDisplayPath, what));
    }
    // A read error says nothing of the archive: the disk did not give it back.
    [[noreturn]] void failReading(int error) const
    {
        throw Exception(QStringLiteral("The new archive \"%1\" could not be read back: %2")
                            .arg(fDisplayPath, files::SysErrorMessage(error)));
    }
    // No fault returns quietly. An unreadable fault becomes the "could not be read back" message
    // with the system text for its error number; any other fault becomes a check failure carrying
    // the engine-derived reason.
    void failOn(const std::optional<ArchiveFault>& fault) const
    {
        if (!fault)
            return;
        if (fault->kind == ArchiveFault::unreadable)
            failReading(fault->readError);
        fail(fault->reason);
    }
    void matchItems(const OpenedArchive& archive, const std::vector<BatchItem>& batch, const SourceReadLog& sources);

    // Held by reference, so the Checker must not outlive the caller's string; CheckWrittenArchive
    // uses it only within one full expression.
    const QString& fDisplayPath;
};

// Pairs every stored item with a batch item of the same path and size. The batch may
// hold one source twice (two masks matching it), so paths pair as multisets; stored
// items come in the engine's order, which is not the batch's.
void Checker::matchItems(const OpenedArchive& archive, const std::vector<BatchItem>& batch,
                         const SourceReadLog& sources)
{
    // Batch indices sorted by the hash of their engine path, so each stored path finds its
    // candidates with one binary search. Equal hashes of different paths are told apart by the
    // full comparison below.
    std::vector<std::pair<size_t, uint32_t>> byHash; // hash of the path, batch index
    byHash.reserve(batch.size());
    for (size_t i = 0; i < batch.size(); ++i)
        byHash.emplace_back(qHash(batch[i].enginePath()), static_cast<uint32_t>(i));
    std::sort(byHash.begin(), byHash.end());
    std::vector<bool> paired(batch.size());

    for (uint32_t stored = 0; stored < archive.count(); ++stored) {
        const QString path = archive.pathAt(stored);
        // A stored item without a size property counts as 0 bytes.
        const uint64_t size = archive.property(stored, kpidSize).number().value_or(0);
        const auto [first, last] =
            std::equal_range(byHash.begin(), byHash.end(), std::make_pair(qHash(path), uint32_t(0)),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        std::optional<size_t> samePath, sameSize;
        // Candidates come in ascending batch index within one hash. The first unpaired one with
        // the same path is kept for the error message, and the search stops at the first whose
        // handed-over byte count equals the stored size. Example: batch items 0 and 1 are both
        // "a", read as 10 and 12 bytes, and the stored "a" has 12. Index 0 sets samePath but not
        // sameSize, and index 1 then pairs.
        for (auto candidate = first; candidate != last && !sameSize; ++candidate) {
            const size_t index = candidate->second;
            if (paired[index] || batch[index].enginePath() != path)
                continue;
            if (!samePath)
                samePath = index;
            if (sources.bytesHanded(index) == size)
                sameSize = index;
        }
        if (!samePath)
            fail(path + QStringLiteral(": not one of the files saved"));
        if (!sameSize) {
            // The read count named is that of the first unpaired item of the same path, not of
            // every such item.
            fail(path + QStringLiteral(": %1 bytes stored, %2 bytes read").arg(size).arg(sources.bytesHanded(*samePath)));
        }
        paired[*sameSize] = true;
    }
    // Every stored item paired one batch item. Any batch item still unpaired means the archive
    // holds fewer items, and the first such item in batch order is named.
    const auto unpaired = std::find(paired.begin(), paired.end(), false);
    if (unpaired != paired.end())
        fail(batch[size_t(unpaired - paired.begin())].enginePath() + QStringLiteral(": missing"));
}

void Checker::run(const EngineLibrary& library, const GUID& classId, int fd, const std::vector<BatchItem>& batch,
                  const SourceReadLog& sources)
{
    struct stat status;
    // A failed fstat is reported as a failed check, not as a read error.
    if (::fstat(fd, &status) != 0)
        fail(files::SysErrorMessage(errno));
    OpenedArchive archive(library, classId, fd, static_cast<uint64_t>(status.st_size));
    // Items are paired before the test pass, so a wrong item set is named before any decoding is
    // done.
    failOn(archive.open());
    matchItems(archive, batch, sources);
    failOn(archive.testAll());
}

} // namespace

void CheckWrittenArchive(const EngineLibrary& library, const GUID& classId, int fd,
                         const std::vector<BatchItem>& batch, const SourceReadLog& sources,
                         const QString& displayPath)
{
    Checker(displayPath).run(library, classId, fd, batch, sources);
}

} // namespace sevenzip
