#include "platform/sevenzip/SevenZip.h"
#include "platform/files/FileSearch.h"
#include "platform/files/SystemError.h"
#include "platform/files/WinPath.h"
#include "platform/sevenzip/engine/ArchiveCheck.h"
#include "platform/sevenzip/engine/EngineLibrary.h"
#include "platform/sevenzip/engine/FileStreams.h"
#include "platform/sevenzip/MaskList.h"
#include "platform/sevenzip/ReplacementFile.h"
#include "platform/sevenzip/engine/SaveSeams.h"
#include "platform/sevenzip/engine/UpdateCallback.h"
#include "platform/sysutils/SysUtils.h"
#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <sys/stat.h>

namespace sevenzip {

using namespace engine;

namespace {

// The seams of SaveSeams.h.
std::mutex gSeamMutex;
std::function<void(int)> gBeforeCheck;   // guarded by gSeamMutex
seams::SaveTimes gLastSaveTimes;         // guarded by gSeamMutex

double processCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class Stopwatch {
public:
    // Wall seconds since the start or the last lap; cpu: the process's CPU seconds.
    double lap(double* cpu = nullptr)
    {
        const auto now = std::chrono::steady_clock::now();
        const double cpuNow = processCpuSeconds();
        if (cpu)
            *cpu = cpuNow - fCpuStart;
        fCpuStart = cpuNow;
        return std::chrono::duration<double>(now - std::exchange(fStart, now)).count();
    }

private:
    std::chrono::steady_clock::time_point fStart = std::chrono::steady_clock::now();
    double fCpuStart = processCpuSeconds();
};

// Only a real directory is walked into: a link to one could lead back up the tree.
bool isRealDirectory(const QByteArray& hostPath)
{
    struct stat status;
    return ::lstat(hostPath.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// "Cannot list directory "<directory>". <system message>": directory as requested, in
// Windows form without its final "\" (a drive's root keeps it).
[[noreturn]] void raiseCannotListDirectory(const QString& directory, int error)
{
    throw Exception(QStringLiteral("Cannot list directory \"%1\". %2")
                        .arg(ExcludeTrailingPathDelimiter(directory), files::SysErrorMessage(error)));
}

// A directory's entries matching mask; a directory that is there but cannot be listed
// fails the run as an unreadable file does.
std::vector<files::FoundFile> filesIn(const QString& directory, const QByteArray& hostDirectory, const QString& mask)
{
    files::DirectoryListing listing = files::findFilesIn(hostDirectory, mask);
    if (listing.error != 0)
        raiseCannotListDirectory(directory, listing.error);
    return std::move(listing.files);
}

void switchOnCreationTimes(IOutArchive& archive)
{
    ComPtr<ISetProperties> properties;
    if (archive.QueryInterface(IID_ISetProperties, properties.out()) != S_OK || !properties)
        return;
    static const wchar_t* const names[] = {L"tc"};
    PROPVARIANT value{};
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    const HRESULT result = properties->SetProperties(names, &value, 1);
    if (result != S_OK)
        raiseEngineError(result);
}

class T7zOutArchive final : public I7zOutArchive {
public:
    T7zOutArchive(std::unique_ptr<EngineLibrary> library, const GUID& classId)
        : fLibrary(std::move(library)), fClassId(classId)
    {
    }

    void AddMatchingFiles(const QString& directory, const QString& folder, const QString& masks,
                          bool recurse) override
    {
        int lookupError = 0; // the directory may be there under a name we could not look up
        const std::optional<QByteArray> hostDirectory = files::hostPathOf(directory, &lookupError);
        if (lookupError != 0)
            raiseCannotListDirectory(directory, lookupError);
        if (hostDirectory)
            addMatchingFiles(IncludeTrailingPathDelimiter(directory), *hostDirectory, folder, splitMasks(masks), recurse);
    }

    void SaveArchive(const QString& fileName) override;

    QStringList SourcesChangedWhileRead() const override { return fChangedWhileRead; }

    const std::vector<BatchItem>& Batch() const override { return fBatch; }

private:
    // directory in Windows form for the items, hostDirectory to list: subdirectories are
    // walked by their host paths.
    void addMatchingFiles(const QString& directory, const QByteArray& hostDirectory, const QString& folder,
                          const QStringList& masks, bool recurse);

    // Declared first: unloaded only after the batch is gone.
    std::unique_ptr<EngineLibrary> fLibrary;
    GUID fClassId;
    std::vector<BatchItem> fBatch;
    QStringList fChangedWhileRead;
};

void T7zOutArchive::addMatchingFiles(const QString& directory, const QByteArray& hostDirectory,
                                     const QString& folder, const QStringList& masks, bool recurse)
{
    const QByteArray hostPrefix = host::IncludeTrailingPathDelimiter(hostDirectory);
    for (const QString& mask : masks) {
        for (const files::FoundFile& found : filesIn(directory, hostDirectory, mask)) {
            if (!found.isRegularFile)
                continue; // directories, and what cannot be read as a file (FIFO, device, dangling link)
            BatchItem item;
            item.directory = directory;
            item.hostDirectory = hostPrefix;
            item.archiveFolder = folder;
            item.name = found.name;
            item.attributes = found.attributes;
            item.creationTime = found.creationTime;
            item.lastWriteTime = found.lastWriteTime;
            item.size = found.size;
            fBatch.push_back(std::move(item));
        }
    }
    if (!recurse)
        return;
    for (const files::FoundFile& found : filesIn(directory, hostDirectory, QStringLiteral("*"))) {
        if (found.isDirectory && isRealDirectory(found.hostPath)) {
            const QString subfolder = folder.isEmpty() ? found.name : IncludeTrailingPathDelimiter(folder) + found.name;
            addMatchingFiles(directory + found.name + QLatin1Char('\\'), found.hostPath, subfolder, masks, true);
        }
    }
}

void T7zOutArchive::SaveArchive(const QString& fileName)
{
    fChangedWhileRead.clear();
    const std::optional<QByteArray> hostPath = files::hostPathOf(fileName);
    if (!hostPath)
        raiseCannotCreateFile(fileName, ENOENT); // a drive without a link
    ReplacementFile file(*hostPath, fileName);
    Stopwatch stopwatch;
    seams::SaveTimes times;

    ComPtr<IOutArchive> archive(static_cast<IOutArchive*>(fLibrary->createObject(fClassId, IID_IOutArchive)));
    switchOnCreationTimes(*archive.get());

    ComPtr<UpdateCallback> callback(new UpdateCallback(fBatch, *fLibrary));
    ComPtr<OutFileStream> output(new OutFileStream(file.fd()));
    const HRESULT result = archive->UpdateItems(output.get(), static_cast<uint32_t>(fBatch.size()), callback.get());
    archive.reset();
    output.reset();

    if (const std::optional<QString> raised = callback->raisedError())
        throw Exception(*raised);
    if (result != S_OK)
        raiseEngineError(result);
    times.write = stopwatch.lap(&times.writeCpu);

    std::function<void(int)> beforeCheck;
    {
        std::lock_guard lock(gSeamMutex);
        beforeCheck = gBeforeCheck;
    }
    if (beforeCheck) {
        beforeCheck(file.fd());
        stopwatch.lap();
    }
    // Read back through the descriptor written: no other file can take its place.
    CheckWrittenArchive(*fLibrary, fClassId, file.fd(), fBatch, callback->sources(), fileName);
    times.check = stopwatch.lap(&times.checkCpu);
    file.commit();
    times.commit = stopwatch.lap();

    for (size_t i = 0; i < fBatch.size(); ++i) {
        if (callback->sources().changedWhileRead(i))
            fChangedWhileRead.append(fBatch[i].sourcePath());
    }
    fChangedWhileRead.removeDuplicates(); // a source two masks matched was read twice
    std::lock_guard lock(gSeamMutex);
    gLastSaveTimes = times;
}

std::shared_ptr<I7zOutArchive> createWriter(const GUID& formatClassId, const std::vector<QByteArray>& candidates,
                                            const QString& libraryName)
{
    return std::make_shared<T7zOutArchive>(EngineLibrary::load(candidates, libraryName), formatClassId);
}

} // namespace

namespace seams {

SaveTimes lastSaveTimes()
{
    std::lock_guard lock(gSeamMutex);
    return gLastSaveTimes;
}

void setBeforeCheck(std::function<void(int fd)> hook)
{
    std::lock_guard lock(gSeamMutex);
    gBeforeCheck = std::move(hook);
}

} // namespace seams

} // namespace sevenzip

// {23170F69-40C1-278A-1000-000110070000}
const GUID CLSID_CFormat7z{0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x07, 0x00, 0x00}};

std::shared_ptr<I7zOutArchive> CreateArchiveWriter(const GUID& formatClassId)
{
    return sevenzip::createWriter(formatClassId, sevenzip::engineLibraryCandidates(), sevenzip::engineLibraryName());
}

std::shared_ptr<I7zOutArchive> CreateArchiveWriterFromLibrary(const GUID& formatClassId,
                                                              const QByteArray& libraryPath)
{
    const QString name = files::decodeFileName(host::ExtractFileName(libraryPath));
    return sevenzip::createWriter(formatClassId, {libraryPath}, name);
}
