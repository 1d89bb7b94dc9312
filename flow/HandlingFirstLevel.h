#pragma once
// The opening conversation of level 1: the owner asks the builder for a house on the beach, then
// the scene switches from the conversation set to the building site behind a fade and the
// controls appear, 19.5 s after the level starts. Details: docs/story-and-credits.md.
//
//   start: controls hidden, speech panel up ─3 s─> StartConverstion ("Hi builder")
//   ─1 s─> builder ─4 s─> owner ─7 s─> builder ─3 s─> blink ─1.5 s─> site and controls
#include "platform/anim/anim.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace bw::game {

class HandlingFirstLevel : public Component {
  BW_CLASS(HandlingFirstLevel)
 public:
  Ref<Object> caonversationObjects;  ///< the owner and builder figures
  Ref<Object> workingObjects;        ///< the building site of the working phase
  Ref<Object> allControls;           ///< every on-screen control (the briefing among them)
  Ref<Object> conversationalPanel;   ///< the panel holding the two speech texts
  Ref<anim::Animation> ownerAnim;    ///< clips "talking" and "idle"
  Ref<anim::Animation> builderAnim;  ///< clips "talking" and "idle"
  Ref<ui::Text> ownerText;
  Ref<ui::Text> builderText;

  /// Seconds from the script's start to StartConverstion.
  static constexpr float kStartDelaySec = 3.0f;

  void Start() override;
  /// The owner opens: "Hi builder"; then the timed routine runs the rest.
  void StartConverstion();
  /// The rest of the conversation, each line after the wait of the one before (game time).
  Routine WaitInConverstion();

 private:
  void Say(const Ref<anim::Animation>& owner, const char* ownerClip, const Ref<anim::Animation>& builder,
           const char* builderClip, const char* ownerLine, const char* builderLine);
  void Show(const Ref<Object>& link, bool on, const char* field) const;
  void Write(const Ref<ui::Text>& label, const char* text, const char* field) const;
  void Play(const Ref<anim::Animation>& player, const char* clip, const char* field) const;
};

}  // namespace bw::game
