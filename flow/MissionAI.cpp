/*
 * Sets up a level's players and its briefing panel. Start reads the stored level once, so
 * Preferences must hold it by then; it switches on each player that is set, moves it to its start
 * point and opens the briefing with levelStory. Levels 6, 8 and 10 get special treatment there.
 * ShowBriefening and HideBriefening share slide_, so each stops the slide in progress before
 * starting its own, and Brief reuses the panel for a new sentence.
 */
#include "flow/MissionAI.h"

#include "flow/Preferences.h"
#include "platform/log/log.h"
#include "platform/time/time.h"

namespace bw::game {

void MissionAI::Describe(reflect::ClassBuilder<MissionAI>& c) {
  c.Field("buttonSound", &MissionAI::buttonSound)
      .Field("audioSource", &MissionAI::audioSource)
      .Field("firstPlayer", &MissionAI::firstPlayer)
      .Field("driver", &MissionAI::driver)
      .Field("firstPlayerPosition", &MissionAI::firstPlayerPosition)
      .Field("secondPlayer", &MissionAI::secondPlayer)
      .Field("thirdPlayer", &MissionAI::thirdPlayer)
      .Field("secondPlayerPosition", &MissionAI::secondPlayerPosition)
      .Field("thirdPlayerPosition", &MissionAI::thirdPlayerPosition)
      .Field("txtStory", &MissionAI::txtStory)
      .Field("levelStory", &MissionAI::levelStory)
      .Field("missionPanel", &MissionAI::missionPanel)
      .Field("panelChild", &MissionAI::panelChild)
      .Field("driveControls", &MissionAI::driveControls)
      .Field("evnronmnetObjects", &MissionAI::evnronmnetObjects)
      .Handler("ShowBriefening", &MissionAI::ShowBriefening)
      .Handler("HideBriefening", &MissionAI::HideBriefening);
}
BW_REGISTER(MissionAI)

namespace {
// The driving-input flag of whatever drivable component the player carries (vehicles, the
// boat, the jet ski), found by its declared field so that the level frame needs no machine.
bool SetDrivingInput(Object& player, bool on) {
  for (auto& c : player.components()) {
    // The first component that declares the field decides the result; later ones are left alone.
    // The match is by name, so a component that registers the flag under another name is not
    // found.
    const reflect::FieldInfo* field = c->GetClass().FindField("drivingInput");
    if (!field) continue;
    reflect::Value value;
    value.data = on;
    // Assign takes a resolver for links to objects and assets; a bool has none, so this one only
    // answers with errors.
    struct NoLinks final : reflect::Resolver {
      Object* ResolveObject(std::string_view, std::string& error) const override {
        error = "no links here";
        return nullptr;
      }
      Identity* ResolveAsset(std::string_view, std::string_view, std::string& error) const override {
        error = "no assets here";
        return nullptr;
      }
    } none;
    // Assign hands back an optional error, so an empty result means the flag was set.
    return !field->Assign(*c, value, none).has_value();
  }
  return false;
}
}  // namespace

void MissionAI::Place(const Ref<Object>& player, const Ref<Object>& start, const char* startField) {
  // The player must be set, since p is used without a test; Start calls this only inside its own
  // checks.
  Object* p = player.Get();
  Object* s = start.Get();
  if (!s) {
    log::Line(std::string("MissionAI: ") + startField + " is not set; '" + p->name() +
              "' keeps its scene pose");
    return;
  }
  p->SetPositionAndRotation(s->position(), s->rotation());
}

void MissionAI::Start() {
  const int level = Preferences::Instance().Level();
  if (level == 10) {
    if (auto* env = evnronmnetObjects.Get())
      env->SetActive(false);
    else
      log::Line("MissionAI: evnronmnetObjects is not set");
  }
  if (Object* first = firstPlayer.Get()) {
    first->SetActive(true);
    // Level 8 clears the flag and parents the player to its start point, level 6 leaves the flag
    // as the scene has it, and other levels set it and log when that fails.
    if (level == 8) {
      // The first player rides on its start point: not drivable, carried by it.
      SetDrivingInput(*first, false);
      if (Object* start = firstPlayerPosition.Get())
        first->SetParent(start);
      else
        log::Line("MissionAI: firstPlayerPosition is not set; the first player is not carried");
    } else if (level != 6) {
      if (!SetDrivingInput(*first, true))
        log::Line("MissionAI: firstPlayer '" + first->name() + "' has no driving input to set");
    }
    if (Object* d = driver.Get()) d->SetActive(true);
    // Placing comes after SetParent, so the pose written here is the one that stands.
    Place(firstPlayer, firstPlayerPosition, "firstPlayerPosition");
  }
  if (Object* second = secondPlayer.Get()) {
    second->SetActive(true);
    Place(secondPlayer, secondPlayerPosition, "secondPlayerPosition");
  }
  if (Object* third = thirdPlayer.Get()) {
    third->SetActive(true);
    Place(thirdPlayer, thirdPlayerPosition, "thirdPlayerPosition");
  }
  if (Object* controls = driveControls.Get()) controls->SetActive(true);
  ShowBriefening();
  if (auto* t = txtStory.Get())
    t->text = levelStory;
  else
    log::Line("MissionAI: txtStory is not set");
  log::Line("Briefing: " + levelStory);
}

void MissionAI::ShowBriefening() {
  Object* panel = missionPanel.Get();
  Object* child = panelChild.Get();
  if (!panel || !child) {
    // With both unset, the message names missionPanel alone.
    log::Line(std::string("MissionAI: ") + (panel ? "panelChild" : "missionPanel") +
              " is not set; no briefing");
    return;
  }
  // A hide slide still running would end by switching the panel off: stop it first.
  slide_.Kill();
  panel->SetActive(true);
  slide_ = tween::DOLocalMoveY(*child, 0.0f, kSlideSec);
  if (auto* t = txtStory.Get(); t && !t->text.empty()) log::Line("Briefing: " + t->text);
}

void MissionAI::Brief(const std::string& sentence) {
  // The text goes in before the panel is shown, so ShowBriefening logs the new sentence.
  if (auto* t = txtStory.Get())
    t->text = sentence;
  else
    log::Line("MissionAI: txtStory is not set; \"" + sentence + "\" is not shown");
  ShowBriefening();
}

void MissionAI::HideBriefening() {
  if (auto* source = audioSource.Get(); source && buttonSound) source->PlayOneShot(buttonSound.Get());
  // Normal speed returns before the panelChild test, so an unset child cannot leave the game
  // slowed or frozen.
  Time::SetTimeScale(1.0f);
  Object* child = panelChild.Get();
  if (!child) {
    log::Line("MissionAI: panelChild is not set");
    return;
  }
  slide_.Kill();
  // The callback captures a copy of the panel reference and not this, so it does not depend on the
  // component still existing when the slide ends.
  Ref<Object> panel = missionPanel;
  slide_ = tween::DOLocalMoveY(*child, kHiddenY, kSlideSec).OnComplete([panel] {
    if (auto* p = panel.Get()) p->SetActive(false);
  });
}

}  // namespace bw::game
