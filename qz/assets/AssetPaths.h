#pragma once
// Small checks on asset paths shared by the resources folder, atlases and bundles.
#include <algorithm>
#include <string_view>

namespace QZ::Utils::Assets {

// A relative path with no "." or ".." part: it cannot leave the folder it is read below.
inline bool staysInside(std::string_view pPath) {
    if (pPath.empty() || pPath.front() == '/') return false;
    size_t start = 0;
    while (start <= pPath.size()) {
        const size_t end = std::min(pPath.find('/', start), pPath.size());
        const std::string_view part = pPath.substr(start, end - start);
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

inline bool endsWith(std::string_view pText, std::string_view pEnd) {
    return pText.size() >= pEnd.size() && pText.substr(pText.size() - pEnd.size()) == pEnd;
}

}  // namespace QZ::Utils::Assets
