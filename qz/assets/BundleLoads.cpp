/*
 * Cuts bundle work into steps, one per advance(): the file opens in a single step, the assets load
 * one at a time.
 */
#include "qz/assets/BundleLoads.h"

namespace QZ::Utils::Assets {

void BundleFileLoad::advance() {
    if (_done) return;
    _bundle = AssetBundle::loadFromFile(_file, _name);
    _done = true;
}

BundleAssetsLoad::BundleAssetsLoad(std::shared_ptr<AssetBundle> pBundle,
                                   const std::vector<AssetBundle::AssetKind>& pKinds)
    : _bundle(std::move(pBundle)) {
    // Without a bundle the list stays empty, so advance() never dereferences the null pointer.
    if (!_bundle) return;
    for (const auto& entry : _bundle->entryNames())
        for (auto kind : pKinds)
            if (AssetBundle::kindOf(entry) == kind) _entries.push_back(entry);
}

float BundleAssetsLoad::progress() const {
    if (_done) return 1.0f;
    if (_entries.empty()) return 0.0f;
    return static_cast<float>(_next) / static_cast<float>(_entries.size());
}

void BundleAssetsLoad::advance() {
    if (_done) return;
    // An asset that fails to load has said so in the log; the others still load.
    if (_next < _entries.size()) _bundle->preload(_entries[_next++]);
    // Checked in the same step as the load: four assets take four passes, and an empty list takes
    // one.
    if (_next >= _entries.size()) _done = true;
}

}  // namespace QZ::Utils::Assets
