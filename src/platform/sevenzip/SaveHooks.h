#pragma once
// What a test or the benchmark may ask of the archive writer's save, given to the
// writer when it is made. By default nothing: the program itself gives none.
#include <QByteArray>
#include <functional>

namespace sevenzip {

// The save's steps, in their order: the engine has written the temporary; it is on the
// disk and out of the page cache; it has passed the read-back check; it has taken the
// target's place (its directory flushed).
enum class SaveStep { written, flushed, checked, placed };

struct SaveHooks {
    // Called after each step with the temporary's descriptor (-1 once it is in place).
    // After SaveStep::flushed the check has not read it yet: a test may damage it there.
    std::function<void(SaveStep step, int fd)> afterStep;
    // Called with a source's host path right after the save opened it for the engine, on
    // the engine's thread, before the engine reads it (a test changes the file here).
    // What it throws is dropped.
    std::function<void(const QByteArray& hostPath)> afterSourceOpened;
    // A named hidden temporary even where the file system offers unnamed ones, as on a
    // file system without O_TMPFILE.
    bool namedTemporaryOnly = false;
};

} // namespace sevenzip
