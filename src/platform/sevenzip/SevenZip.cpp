// The archive writer over the 7-Zip engine: collecting the batch and saving it.
#include "platform/sevenzip/SevenZip.h"
#include "platform/files/FileSearch.h"
#include "platform/files/SystemError.h"
#include "platform/files/WinPath.h"
#include "platform/sevenzip/engine/ArchiveCheck.h"
#include "platform/sevenzip/engine/EngineLibrary.h"
#include "platform/sevenzip/engine/FileStreams.h"
#include "platform/sevenzip/engine/HandlerProperty.h"
#include "platform/sevenzip/MaskList.h"
#include "platform/sevenzip/ReplacementFile.h"
#include "platform/sevenzip/engine/UpdateCallback.h"
#include "platform/sysutils/SysUtils.h"
#include "platform/sysutils/TraceLine.h"
#include <cerrno>
#include <sys/stat.h>

namespace sevenzip {

using namespace engine;

namespace {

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
std::vector<files::FoundFile> filesIn(const WindowsPath& directory, const HostPath& hostDirectory, const QString& mask)
{
    files::DirectoryListing listing = files::findFilesIn(hostDirectory.bytes(), mask);
    if (listing.error != 0)
        raiseCannotListDirectory(directory.text(), listing.error);
    return std::move(listing.files);
}

void switchOnCreationTimes(IOutArchive& archive)
{
    PROPVARIANT value{};
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    if (const std::optional<HRESULT> result = setHandlerProperty(archive, L"tc", value); result && *result != S_OK)
        raiseEngineError(*result);
}

class T7zOutArchive final : public I7zOutArchive {
public:
    T7zOutArchive(std::unique_ptr<EngineLibrary> library, const GUID& classId, SaveHooks hooks)
        : fLibrary(std::move(library)), fClassId(classId), fHooks(std::move(hooks))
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
            addMatchingFiles(WindowsPath(IncludeTrailingPathDelimiter(directory)), HostPath(*hostDirectory), folder,
                             splitMasks(masks), recurse);
    }

    void SaveArchive(const QString& fileName) override;

    QStringList SourcesChangedWhileRead() const override { return fChangedWhileRead; }

    QString DirectoryNotFlushed() const override { return fDirectoryNotFlushed; }

    const std::vector<BatchItem>& Batch() const override { return fBatch; }

private:
    // directory in Windows form for the items, hostDirectory to list: subdirectories are
    // walked by their host paths.
    void addMatchingFiles(const WindowsPath& directory, const HostPath& hostDirectory, const QString& folder,
                          const QStringList& masks, bool recurse);

    // Declared first: unloaded only after the batch is gone.
    std::unique_ptr<EngineLibrary> fLibrary;
    GUID fClassId;
    SaveHooks fHooks;
    std::vector<BatchItem> fBatch;
    QStringList fChangedWhileRead;
    QString fDirectoryNotFlushed;
};

void T7zOutArchive::addMatchingFiles(const WindowsPath& directory, const HostPath& hostDirectory,
                                     const QString& folder, const QStringList& masks, bool recurse)
{
    const HostPath hostPrefix(host::IncludeTrailingPathDelimiter(hostDirectory.bytes()));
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
            addMatchingFiles(WindowsPath(directory.text() + found.name + QLatin1Char('\\')), HostPath(found.hostPath),
                             subfolder, masks, true);
        }
    }
}

// The dialog's text of a failed update is the engine's code alone ("Input/output
// error."); a line before it names the file the failure belongs to, a source or the
// archive itself, when the code is an errno one of ours.
void nameFileOfFailedUpdate(HRESULT result, const OutFileStream& output, const SourceReadLog& sources,
                            const std::vector<BatchItem>& batch, const QString& fileName)
{
    QString file;
    int error = 0;
    if (output.failure() != 0 && hresultOfErrno(output.failure()) == result) {
        file = fileName;
        error = output.failure();
    } else if (const std::optional<SourceReadLog::Failure> source = sources.firstFailure();
               source && source->index < batch.size() && hresultOfErrno(source->error) == result) {
        file = batch[source->index].sourcePath();
        error = source->error;
    } else {
        return;
    }
    WriteTraceLine(QStringLiteral("error"), QStringLiteral("\"%1\": %2").arg(file, files::SysErrorMessage(error)));
}

void T7zOutArchive::SaveArchive(const QString& fileName)
{
    fChangedWhileRead.clear();
    fDirectoryNotFlushed.clear();
    const std::optional<QByteArray> hostPath = files::hostPathOf(fileName);
    if (!hostPath)
        raiseCannotCreateFile(fileName, ENOENT); // a drive without a link
    ReplacementFile file(HostPath(*hostPath), fileName, {.namedOnly = fHooks.namedTemporaryOnly});
    const auto reached = [this](SaveStep step, int fd) {
        if (fHooks.afterStep)
            fHooks.afterStep(step, fd);
    };

    ComPtr<IOutArchive> archive(static_cast<IOutArchive*>(fLibrary->createObject(fClassId, IID_IOutArchive)));
    switchOnCreationTimes(*archive.get());

    ComPtr<UpdateCallback> callback(new UpdateCallback(fBatch, *fLibrary, fHooks.afterSourceOpened));
    ComPtr<OutFileStream> output(new OutFileStream(file.fd()));
    const HRESULT result = archive->UpdateItems(output.get(), static_cast<uint32_t>(fBatch.size()), callback.get());
    archive.reset();

    if (const std::optional<QString> raised = callback->raisedError())
        throw Exception(*raised);
    if (result != S_OK) {
        nameFileOfFailedUpdate(result, *output.get(), callback->sources(), fBatch, fileName);
        raiseEngineError(result);
    }
    output.reset();
    reached(SaveStep::written, file.fd());
    file.flush();
    reached(SaveStep::flushed, file.fd());
    // Read back through the descriptor written: no other file can take its place.
    CheckWrittenArchive(*fLibrary, fClassId, file.fd(), fBatch, callback->sources(), fileName);
    reached(SaveStep::checked, file.fd());
    if (const int error = file.putInPlace(); error != 0)
        fDirectoryNotFlushed = files::SysErrorMessage(error);
    reached(SaveStep::placed, -1);

    for (size_t i = 0; i < fBatch.size(); ++i) {
        if (callback->sources().changedWhileRead(i))
            fChangedWhileRead.append(fBatch[i].sourcePath());
    }
    fChangedWhileRead.removeDuplicates(); // a source two masks matched was read twice
}

std::shared_ptr<I7zOutArchive> createWriter(const GUID& formatClassId, const std::vector<QByteArray>& candidates,
                                            const QString& libraryName, SaveHooks hooks)
{
    return std::make_shared<T7zOutArchive>(EngineLibrary::load(candidates, libraryName), formatClassId,
                                           std::move(hooks));
}

} // namespace

} // namespace sevenzip

// {23170F69-40C1-278A-1000-000110070000}
const GUID CLSID_CFormat7z{0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x07, 0x00, 0x00}};

std::shared_ptr<I7zOutArchive> CreateArchiveWriter(const GUID& formatClassId, sevenzip::SaveHooks hooks)
{
    return sevenzip::createWriter(formatClassId, sevenzip::engineLibraryCandidates(), sevenzip::engineLibraryName(),
                                  std::move(hooks));
}

std::shared_ptr<I7zOutArchive> CreateArchiveWriterFromLibrary(const GUID& formatClassId,
                                                              const QByteArray& libraryPath,
                                                              sevenzip::SaveHooks hooks)
{
    const QString name = files::decodeFileName(host::ExtractFileName(libraryPath));
    return sevenzip::createWriter(formatClassId, {libraryPath}, name, std::move(hooks));
}
