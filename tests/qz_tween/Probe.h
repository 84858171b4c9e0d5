#pragma once
// A plain tween target for the engine's tests: three floats published as "x", "y" and "z",
// with a count of writes so that tests can tell "wrote nothing" from "wrote the same value".
#include "qz/tween/TweenTarget.h"

namespace tween_test {

class Probe : public QZ::Tween::TweenTarget {
public:
    float x() const { return _x; }
    void x(float v) {
        _x = v;
        ++writes;
    }
    float y() const { return _y; }
    void y(float v) {
        _y = v;
        ++writes;
    }
    float z() const { return _z; }
    void z(float v) {
        _z = v;
        ++writes;
    }

    const QZ::Tween::PropertyTable& tweenProperties() const override {
        static const QZ::Tween::PropertyTable table = QZ::Tween::PropertyTableBuilder<Probe>()
                                                          .add<&Probe::x, &Probe::x>("x")
                                                          .add<&Probe::y, &Probe::y>("y")
                                                          .add<&Probe::z, &Probe::z>("z")
                                                          .build();
        return table;
    }

    int writes = 0;

private:
    float _x = 0, _y = 0, _z = 0;
};

}  // namespace tween_test
