/*
 * Writes a pose's vector and quaternion as bracketed lists through one shared helper, which puts
 * the comma before each number but the first.
 */
#include "photos/SerializablePose.h"

#include "photos/XmlValueText.h"

namespace {

std::string listText(std::initializer_list<float> values) {
    std::string out = "[";
    bool first = true;
    for (float v : values) {
        if (!first) out += ", ";
        photos::appendFloatText(out, v);
        first = false;
    }
    return out + "]";
}

}  // namespace

std::string SerializableVector3::toString() const { return listText({x, y, z}); }
std::string SerializableQuaternion::toString() const { return listText({x, y, z, w}); }
