// Reading an existing 7z archive through the engine: items, test, extraction.
#include "platform/sevenzip/ArchiveReader.h"
#include "platform/files/SystemError.h"
#include "platform/sevenzip/engine/EngineLibrary.h"
#include "platform/sevenzip/engine/ExtractCallback.h"
#include "platform/sevenzip/engine/OpenedArchive.h"
#include "platform/sevenzip/SevenZip.h"
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sevenzip {

using namespace engine;

// Message carries the display path for the user, while Reason keeps the engine's text alone so it
// can be reported without the path.
DamagedArchive::DamagedArchive(const QString& displayPath, const QString& reason)
    : Exception(displayPath + QStringLiteral(": ") + reason), Reason(reason)
{
}

namespace {

// Owns one descriptor and closes it once, at destruction. A negative value, such as a failed
// open's -1, is held but never closed. Copying is deleted so that no two holders close the same
// descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fFd(fd) {}
    ~FileDescriptor()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fFd; }

private:
    int fFd;
};

// Both helpers are noreturn, so a switch case or an if that calls one needs no break or else after
// it.
[[noreturn]] void raiseCannotOpen(const QString& displayPath, const QString& why)
{
    throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(displayPath, why));
}

[[noreturn]] void raiseCannotRead(const QString& displayPath, int error)
{
    throw Exception(QStringLiteral("Cannot read file \"%1\". %2").arg(displayPath, files::SysErrorMessage(error)));
}

// The engine, loaded once for every reader of the process: a program that lists a few
// hundred archives must not load and unload the library for each. A failed load is not
// kept; the next reader tries again.
std::shared_ptr<const EngineLibrary> sharedEngine()
{
    // Function-local statics are built on the first call. The mutex keeps two readers that open at
    // once from loading the library twice.
    static std::mutex mutex;
    static std::shared_ptr<const EngineLibrary> library;
    std::lock_guard lock(mutex);
    if (!library)
        library = EngineLibrary::load(engineLibraryCandidates(), engineLibraryName());
    return library;
}

// The constructor opens the archive and reads every item's headers, so a constructed reader has
// Items filled. A throw from either step leaves no reader, and the members already built close the
// file.
class TArchiveReader final : public IArchiveReader {
public:
    TArchiveReader(std::shared_ptr<const EngineLibrary> library, std::unique_ptr<FileDescriptor> file, uint64_t size,
                   const QString& displayPath)
        : fLibrary(std::move(library)), fFile(std::move(file)), fDisplayPath(displayPath),
          fArchive(*fLibrary, CLSID_CFormat7z, fFile->get(), size)
    {
        raiseOn(fArchive.open());
        readItems();
    }

    const std::vector<ArchiveEntry>& Items() const override { return fItems; }

    std::optional<QString> Test() override
    {
        const std::optional<ArchiveFault> fault = fArchive.testAll();
        // An unreadable file throws rather than counting as damage. Any other fault's reason is
        // the test's answer.
        if (fault && fault->kind == ArchiveFault::unreadable)
            raiseCannotRead(fDisplayPath, fault->readError);
        if (fault)
            return fault->reason;
        return std::nullopt;
    }

    void Extract(const std::vector<uint32_t>& indices, ExtractTarget& target) override;

private:
    void raiseOn(const std::optional<ArchiveFault>& fault) const
    {
        if (!fault)
            return;
        // An engine that failed for its own reasons throws a plain Exception, "<displayPath>:
        // <reason>". Only the damaged kind reaches DamagedArchive below.
        switch (fault->kind) {
        case ArchiveFault::unreadable: raiseCannotRead(fDisplayPath, fault->readError);
        case ArchiveFault::engineFailed: throw Exception(fDisplayPath + QStringLiteral(": ") + fault->reason);
        case ArchiveFault::damaged: break;
        }
        throw DamagedArchive(fDisplayPath, fault->reason);
    }
    void readItems();

    // In this order: the engine's objects go before the file, the library last.
    std::shared_ptr<const EngineLibrary> fLibrary;
    std::unique_ptr<FileDescriptor> fFile;
    QString fDisplayPath;
    // Must stay declared after fLibrary and fFile, because its initializer dereferences both and
    // members are built in declaration order.
    OpenedArchive fArchive;
    std::vector<ArchiveEntry> fItems;
};

void TArchiveReader::readItems()
{
    // Item i goes to fItems[i] with index i, which lets Extract check an index against the
    // vector's size. Properties the headers lack become 0 or false, and hasAttributes tells an
    // absent attribute from a stored 0.
    fItems.resize(fArchive.count());
    for (uint32_t index = 0; index < fArchive.count(); ++index) {
        ArchiveEntry& entry = fItems[index];
        entry.index = index;
        entry.path = fArchive.property(index, kpidPath).text();
        entry.size = fArchive.property(index, kpidSize).number().value_or(0);
        entry.lastWriteTime = fArchive.property(index, kpidMTime).fileTime().value_or(0);
        const std::optional<uint64_t> attributes = fArchive.property(index, kpidAttrib).number();
        entry.hasAttributes = attributes.has_value();
        entry.attributes = static_cast<uint32_t>(attributes.value_or(0));
        entry.isDirectory = fArchive.property(index, kpidIsDir).boolean().value_or(false);
    }
}

void TArchiveReader::Extract(const std::vector<uint32_t>& indices, ExtractTarget& target)
{
    // Example: {5, 2, 5} becomes {2, 5}. Once sorted, only the last index needs the range check,
    // and it runs before the engine or target sees anything.
    std::vector<uint32_t> chosen = indices;
    std::sort(chosen.begin(), chosen.end()); // the engine takes them in order, each once
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    if (!chosen.empty() && chosen.back() >= fItems.size())
        throw Exception(QStringLiteral("%1: no item %2").arg(fDisplayPath).arg(chosen.back()));
    if (chosen.empty())
        return;

    // The ComPtr holds the creator's reference. The engine may take its own, and the callback
    // lives until the last one is released.
    ComPtr<ExtractCallback> callback(new ExtractCallback(fItems, target));
    const std::optional<ArchiveFault> fault = fArchive.extract(chosen, *callback.get());
    // endUnfinished gets the same text that the thrown Exception carries.
    if (fault && fault->kind == ArchiveFault::unreadable) {
        callback->endUnfinished(QStringLiteral("Cannot read file \"%1\". %2")
                                    .arg(fDisplayPath, files::SysErrorMessage(fault->readError)));
        raiseCannotRead(fDisplayPath, fault->readError);
    }
    // With no fault, unfinished items get "not extracted"; with a fault, they get its reason. Only
    // then does raiseOn throw. A failure the callback recorded during the run comes last, as
    // DamagedArchive.
    callback->endUnfinished(fault ? fault->reason : QStringLiteral("not extracted"));
    raiseOn(fault);
    if (const std::optional<QString> failure = callback->runFailure())
        throw DamagedArchive(fDisplayPath, *failure);
}

} // namespace

// Checks run in order: open, fstat, then the file's kind. A directory reports EISDIR's message,
// and a FIFO or device reports "Not a regular file", all before the engine is loaded.
std::unique_ptr<IArchiveReader> OpenArchiveReader(const QByteArray& hostPath, const QString& displayPath)
{
    // Non-blocking: a FIFO named like an archive must not hang the open.
    auto file = std::make_unique<FileDescriptor>(
        ::open(hostPath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file->get() < 0)
        raiseCannotOpen(displayPath, files::SysErrorMessage(errno));
    struct stat status;
    if (::fstat(file->get(), &status) != 0)
        raiseCannotRead(displayPath, errno);
    if (S_ISDIR(status.st_mode))
        raiseCannotOpen(displayPath, files::SysErrorMessage(EISDIR));
    if (!S_ISREG(status.st_mode))
        raiseCannotOpen(displayPath, QStringLiteral("Not a regular file"));
    // What is read must be what the disk holds, not what the cache kept of it.
    ::posix_fadvise(file->get(), 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(file->get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // If the reader's constructor throws, the moved descriptor is closed with it. The size passed
    // is the one fstat gave.
    return std::make_unique<TArchiveReader>(sharedEngine(), std::move(file),
                                            static_cast<uint64_t>(status.st_size), displayPath);
}

} // namespace sevenzip
