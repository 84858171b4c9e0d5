/*
 * Registers both probe classes as engine components, for templates to name.
 */
#include "ProbeScreens.h"
#include "engine/core/Templates.h"

using screens_testing::ProbeMenu;
using screens_testing::ProbeScreen;

ENGINE_COMPONENT(ProbeScreen);
ENGINE_COMPONENT(ProbeMenu);
