#pragma once
// Ways into the archive writer's save for its tests and the benchmark, not part of the
// writer's interface: the program itself never uses them. Process-wide; a test sets
// them only while no save runs and puts them back afterwards.
#include <QByteArray>
#include <functional>

namespace sevenzip::seams {

// How long the last save's steps took, in seconds of wall time: the engine writing the
// temporary, flushing it to the disk, the read-back check from the disk, and renaming it
// into place with the directory's flush; and the process's CPU time (all threads)
// during the writing and the check.
struct SaveTimes {
    double write = 0;
    double flush = 0;
    double check = 0;
    double commit = 0;
    double writeCpu = 0;
    double checkCpu = 0;
};
SaveTimes lastSaveTimes();

// Called with the temporary's descriptor once the engine has written it and it has been
// flushed to the disk, before the check reads it back (a test damages the archive here);
// empty for none.
void setBeforeCheck(std::function<void(int fd)> hook);

// Called with a source's host path right after the save opened it for the engine, on
// the engine's thread, before the engine reads it (a test changes the file here).
void setAfterSourceOpened(std::function<void(const QByteArray& hostPath)> hook);

// The save takes a named hidden temporary even where the file system offers unnamed
// ones, as on a file system without O_TMPFILE.
void setNamedTemporaryOnly(bool namedOnly);

} // namespace sevenzip::seams
