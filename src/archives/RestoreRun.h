#pragma once
// One restore: the items chosen, the file each becomes, and how each ended. The reader
// hands it each item's data; it writes through a temporary and puts the file in place
// only once the engine has found the item sound.
#include "archives/RestoreMap.h"
#include "platform/sevenzip/ArchiveReader.h"
#include "platform/sevenzip/RestoredFile.h"
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <vector>

// Where restored files go: their own directories, or a folder that mirrors the drives.
struct TRestoreDestination {
    bool InPlace = false;
    QByteArray HostFolder;        // --to: the folder, as given
    QString DisplayFolder;
    bool Overwrite = false;       // --to: replace (keeping aside) what is there
};

class TRestoreRun final : public sevenzip::ExtractTarget {
public:
    explicit TRestoreRun(const TRestoreDestination& destination);
    ~TRestoreRun() override;

    // Chooses the item for restoring to place; a problem (named on stderr) when it cannot
    // go there: its directory cannot be made, a file is there and may not be replaced,
    // another item goes to the same file.
    void Add(const sevenzip::ArchiveEntry& entry, const TRestorePlace& place);
    // The item is not restored, for reason.
    void Refuse(const QString& storedPath, const QString& reason);

    std::vector<uint32_t> Indices() const;
    // After the extraction (or its failure, given as runFailure, named on stderr): every
    // chosen item the engine did not end counts as not restored; in place, what was restored goes to the
    // disk.
    void Finish(const std::optional<QString>& runFailure);

    int Restored() const { return fRestored; }
    int NotRestored() const { return fNotRestored; }
    bool Sound() const { return fNotRestored == 0 && !fFlushFailed && !fRunFailed; }

    int open(const sevenzip::ArchiveEntry& entry) noexcept override;
    void finish(const sevenzip::ArchiveEntry& entry, const std::optional<QString>& failure) noexcept override;

private:
    struct Item;
    sevenzip::RestoreDirectory* directoryFor(const QString& windowsDirectory, QString& display);
    void fail(Item& item, const QString& reason) noexcept;

    TRestoreDestination fDestination;
    QDateTime fStarted;
    mode_t fUmask;
    std::map<QString, std::unique_ptr<sevenzip::RestoreDirectory>> fDirectories; // by Windows directory
    std::map<uint32_t, std::unique_ptr<Item>> fItems;                              // by the engine's index
    QHash<QString, QString> fTargets; // target display path -> the item going there
    int fRestored = 0;
    int fNotRestored = 0;
    bool fFlushFailed = false;
    bool fRunFailed = false;
};
