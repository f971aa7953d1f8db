#pragma once
// The program's compiled-in resources (the forms' stored layouts and the glyph bitmaps)
// taken away while a test runs, as from a program whose module lacks them.

namespace testkit {

// While it lives, no ":/forms/..." or ":/glyphs/..." resource exists: a form cannot read
// its layout and a glyph cannot be loaded. They come back when it goes.
class ProgramResourcesWithdrawn {
public:
    ProgramResourcesWithdrawn();
    ~ProgramResourcesWithdrawn();
    ProgramResourcesWithdrawn(const ProgramResourcesWithdrawn&) = delete;
    ProgramResourcesWithdrawn& operator=(const ProgramResourcesWithdrawn&) = delete;
};

} // namespace testkit
