#pragma once
// The two kinds of asynchronous work a bundle request waits for: opening the bundle file, and
// loading every asset of one kind from it. The assets are loaded one per pass, so a large bundle
// spreads over frames instead of stalling the app until all of it is in, and the progress figure
// moves with each asset.
#include <memory>
#include <string>
#include <vector>

#include "qz/assets/AssetBundle.h"
#include "qz/assets/AsyncOperation.h"

namespace QZ::Utils::Assets {

class BundleFileLoad : public AsyncOperation {
public:
    BundleFileLoad(std::string pFile, std::string pName) : _file(std::move(pFile)), _name(std::move(pName)) {}
    bool isDone() const override { return _done; }
    float progress() const override { return _done ? 1.0f : 0.0f; }
    void advance() override;
    // nullptr until done, and after a failed open.
    const std::shared_ptr<AssetBundle>& bundle() const { return _bundle; }

private:
    std::string _file;
    std::string _name;
    std::shared_ptr<AssetBundle> _bundle;
    bool _done = false;
};

class BundleAssetsLoad : public AsyncOperation {
public:
    BundleAssetsLoad(std::shared_ptr<AssetBundle> pBundle, const std::vector<AssetBundle::AssetKind>& pKinds);
    bool isDone() const override { return _done; }
    float progress() const override;
    void advance() override;
    int assetCount() const { return static_cast<int>(_entries.size()); }

private:
    std::shared_ptr<AssetBundle> _bundle;
    std::vector<std::string> _entries;
    size_t _next = 0;
    bool _done = false;
};

}  // namespace QZ::Utils::Assets
