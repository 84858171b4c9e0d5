/*
 * Keeps shaped paragraphs in a list ordered by last use, with a map from text to list entry; find
 * moves a hit to the front, and add evicts from the back.
 */
#include "engine/ui/ShapedText.h"

namespace engine {

ShapedParagraph* ShapeCache::find(std::string_view text) {
    auto it = _byText.find(text);
    if (it == _byText.end()) return nullptr;
    if (it->second != _recent.begin()) _recent.splice(_recent.begin(), _recent, it->second);
    return it->second->second.get();
}

ShapedParagraph* ShapeCache::add(std::string_view text, std::unique_ptr<ShapedParagraph> shaped) {
    if (ShapedParagraph* known = find(text)) return known;
    if (_recent.size() >= _capacity && !_recent.empty()) {
        // Erase from the map first: its key views the string pop_back destroys.
        _byText.erase(_recent.back().first);
        _recent.pop_back();
    }
    _recent.emplace_front(std::string(text), std::move(shaped));
    _byText.emplace(_recent.front().first, _recent.begin());
    return _recent.front().second.get();
}

}  // namespace engine
