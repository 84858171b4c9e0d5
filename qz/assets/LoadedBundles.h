#pragma once
// The asset bundles loaded so far, by id, in the order they were loaded: assets are looked for in
// that order, so the first bundle that holds a name wins.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qz/assets/AssetBundle.h"

namespace QZ {

class LoadedBundles {
public:
    using Entry = std::pair<std::string, std::shared_ptr<AssetBundle>>;

    // Iterates (id, bundle) pairs in load order.
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }
    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }

    // nullptr when no bundle has that id.
    std::shared_ptr<AssetBundle> find(std::string_view pId) const {
        auto it = _at(pId);
        return it == _entries.end() ? nullptr : it->second;
    }
    bool contains(std::string_view pId) const { return _at(pId) != _entries.end(); }
    // Adds at the end; false (and nothing changed) when the id is taken or the bundle is null.
    bool add(std::string pId, std::shared_ptr<AssetBundle> pBundle) {
        if (!pBundle || contains(pId)) return false;
        _entries.emplace_back(std::move(pId), std::move(pBundle));
        return true;
    }
    // The removed bundle, nullptr when there was none.
    std::shared_ptr<AssetBundle> remove(std::string_view pId) {
        auto it = _at(pId);
        if (it == _entries.end()) return nullptr;
        auto bundle = it->second;
        _entries.erase(it);
        return bundle;
    }

private:
    std::vector<Entry>::const_iterator _at(std::string_view pId) const {
        return std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.first == pId; });
    }
    std::vector<Entry> _entries;
};

}  // namespace QZ
