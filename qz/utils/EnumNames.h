#pragma once
// The library names its enumerations through the engine's tables (engine/core/EnumNames.h); the
// helpers built on them (getEnumList, getEnumNames, stringToEnum) live in HelperFunctions.
#include "engine/core/EnumNames.h"

namespace QZ {

using engine::enumName;
using engine::EnumNames;
using engine::NamedEnum;

}  // namespace QZ
