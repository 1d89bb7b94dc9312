/*
 * Flash overwrites material colours in place and saves the old ones; Update counts remaining_ down
 * and Restore writes them back. remaining_ above zero means that originals_ holds colours still
 * owed to the renderers.
 */
#include "machines/Highlight.h"

#include "platform/time/time.h"

namespace bw::game {

void Highlight::Describe(reflect::ClassBuilder<Highlight>&) {}
BW_REGISTER(Highlight)

void Highlight::Flash(Object& target) {
  Highlight* h = target.GetComponent<Highlight>();
  if (!h) h = &target.AddComponent<Highlight>();
  // While lit, only the timer restarts: saving again would record the brightened colours as
  // originals.
  if (!h->Lit()) {
    h->originals_.clear();
    for (auto* r : target.GetComponentsInChildren<render::MeshRenderer>(true)) {
      glm::vec4& color = r->material().color;
      h->originals_.emplace_back(r, color);
      // A channel at 0.2 becomes 0.2 * 0.45 + 0.55 = 0.64; alpha is kept.
      color = glm::vec4(glm::mix(glm::vec3(color), glm::vec3(1.0f), kFlashAmount), color.w);
    }
  }
  h->remaining_ = kFlashSec;
}

void Highlight::Update() {
  if (remaining_ <= 0.0f) return;
  remaining_ -= Time::deltaTime();
  if (remaining_ <= 0.0f) Restore();
}

// A disabled component gets no more updates to end the flash, so it ends here.
void Highlight::OnDisable() {
  if (Lit()) Restore();
}

void Highlight::Restore() {
  remaining_ = 0.0f;
  for (auto& [renderer, color] : originals_)
    if (auto* r = renderer.Get()) r->material().color = color;
  originals_.clear();
}

void PlayFeedback(Component& owner, const Ref<audio::AudioSource>& source,
                  const Ref<audio::AudioClip>& clip) {
  if (!clip) return;
  audio::AudioSource* s = source.Get();
  if (!s) s = owner.GetComponent<audio::AudioSource>();
  if (!s) {
    s = &owner.GetObject().AddComponent<audio::AudioSource>();
    s->playOnAwake = false;
  }
  s->PlayOneShot(clip.Get());
}

}  // namespace bw::game
