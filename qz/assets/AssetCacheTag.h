#pragma once
// Marks an instance the asset manager made: id is the asset name it is pooled under when it is
// given back. If the instance is destroyed while parked, the manager forgets it, so a pool never
// hands out an object that is gone.
#include <string>

#include "engine/core/Component.h"

namespace QZ::Utils {

class AssetCacheTag : public engine::Component {
public:
    std::string id;

protected:
    void onDestroy() override;
};

}  // namespace QZ::Utils
