#pragma once
// How the user chooses a picture on this machine. An answer (a path) is delivered on the main
// thread; a cancelled choice delivers nothing.
#include <functional>
#include <string>

namespace services {

class ImagePicker {
public:
    using Answer = std::function<void(const std::string& path)>;
    virtual ~ImagePicker() = default;
    virtual void pick(const std::string& title, const std::string& mimeType, Answer answer) = 0;
};

}  // namespace services
