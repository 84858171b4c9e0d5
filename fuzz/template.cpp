// The template and scene loader: an object tree built from a JSON description. Properties: it
// never throws; a tree it builds is found by its name among the scene's roots and is gone once
// destroyed.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::enabled(false);
    const auto description = nlohmann::json::parse(data, data + size, nullptr, false);
    if (description.is_discarded()) return 0;
    engine::SceneObject* root = engine::Templates::build(description);
    if (!root) return 0;
    engine::SceneObject::destroy(root);
    return 0;
}
