#include "support/ProgramResources.h"
#include <QtGlobal>

// Qt's resource macros declare the registration functions where they stand, so they
// may not stand in a namespace.
static void withdrawProgramResources() { Q_CLEANUP_RESOURCE(program_resources); }
static void restoreProgramResources() { Q_INIT_RESOURCE(program_resources); }

namespace testkit {

ProgramResourcesWithdrawn::ProgramResourcesWithdrawn() { withdrawProgramResources(); }
ProgramResourcesWithdrawn::~ProgramResourcesWithdrawn() { restoreProgramResources(); }

} // namespace testkit
