#pragma once
// Where an archive's item goes back to: the directory of the plan request that collected
// it, found through the company's plan itself. The archive is input, and input is not
// trusted: an item the plan could not have written is refused, with the reason. Pure:
// the plan and the stored path in, a place or a refusal out.
#include "BackupPlan.h"
#include <QString>
#include <optional>
#include <vector>

struct TRestorePlace {
    QString Directory; // Windows form, as the plan gives it ("D:\data\lumo2\firma5")
    QString Name;      // the file's name as stored ("cinco.dbf")
    bool operator==(const TRestorePlace&) const = default;
};

struct TItemPlacement {
    std::optional<TRestorePlace> Place;
    QString Refusal; // why there is no place: "no request of the plan stores the folder "x""
};

// The place of the item stored at storedPath ("/" between folders). Refused: a path that
// is absolute, has a drive, an empty, "." or ".." component or a NUL; a folder no request
// stores; a folder that requests of different directories share (the two are told apart
// by nothing in the archive); a name that no mask of its folder's requests matches.
// Directories are compared as Windows compares them, regardless of case.
TItemPlacement PlaceOfItem(const std::vector<TAddRequest>& plan, const QString& storedPath);

// The directory's components below its drive's root ("D:\data\lumo2" -> data, lumo2);
// none for a path that has no drive or holds a "." or ".." component.
std::optional<QStringList> ComponentsBelowDrive(const QString& windowsDirectory);
