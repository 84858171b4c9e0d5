/*
 * Ties a component to its owner and its routines; the owner must be set before transform() or
 * isActiveAndEnabled() is called.
 */
#include "engine/core/Component.h"

#include <nlohmann/json.hpp>

#include "engine/core/RoutineScheduler.h"

namespace engine {

// Keeps the scheduler from resuming routines for a dead component.
Component::~Component() { RoutineScheduler::stopAll(this); }

Transform& Component::transform() const { return _owner->transform(); }

bool Component::isActiveAndEnabled() const { return _enabled && _owner->activeInHierarchy(); }

void Component::startRoutine(FrameRoutine routine) { RoutineScheduler::start(this, std::move(routine)); }

void Component::stopAllRoutines() { RoutineScheduler::stopAll(this); }

void Component::readFields(const nlohmann::json&) {}

}  // namespace engine
