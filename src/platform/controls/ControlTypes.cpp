// The enumerations' meta-object (names for stored layouts) is built with this file.
#include "platform/controls/ControlTypes.h"
