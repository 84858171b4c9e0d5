#pragma once
// What the asset manager found for one asset name: the template and the bundle it came from
// ("" for the built-in resources). An entry may hold no template: a name an asynchronous load
// found nothing for is remembered that way, so it is not searched for again.
#include <memory>
#include <string>

#include "qz/assets/TemplateAsset.h"

class AssetCacheSource {
public:
    AssetCacheSource(std::shared_ptr<const QZ::TemplateAsset> pObject, std::string pId)
        : _asset(std::move(pObject)), _bundleId(std::move(pId)) {}

    const std::string& bundleId() const { return _bundleId; }
    void bundleId(std::string pId) { _bundleId = std::move(pId); }
    const std::shared_ptr<const QZ::TemplateAsset>& asset() const { return _asset; }
    void asset(std::shared_ptr<const QZ::TemplateAsset> pObject) { _asset = std::move(pObject); }

private:
    std::shared_ptr<const QZ::TemplateAsset> _asset;
    std::string _bundleId;
};
