#include "engine/core/Templates.h"
#include "ProbeScreens.h"

using screens_testing::ProbeMenu;
using screens_testing::ProbeScreen;

ENGINE_COMPONENT(ProbeScreen);
ENGINE_COMPONENT(ProbeMenu);
