/*
 * Passes one-shots to the current engine's AudioSystem and loops to that of the owner's engine, so
 * a loop's owner must already be attached to an object.
 */
#include "platform/audio/Sound.h"

#include "platform/audio/AudioSystem.h"

namespace bg {

void Sound::Play(std::string_view name) {
  if (Engine* e = Engine::currentOrNull()) AudioSystem::of(*e).play(name);
}

void Sound::PlayStep(std::string_view name, float progress) {
  if (Engine* e = Engine::currentOrNull()) AudioSystem::of(*e).playStep(name, progress);
}

void Sound::StartLoop(Component& owner, std::string_view name) { AudioSystem::of(owner.engine()).startLoop(owner, name); }

void Sound::StopLoop(Component& owner, std::string_view name) { AudioSystem::of(owner.engine()).stopLoop(owner, name); }

}  // namespace bg
