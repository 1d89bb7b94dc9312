/*
 * Builds a key and pad binding screen from the action table and runs the capture of new bindings.
 * StartCapture() begins one, Update() polls it, and Take() either applies the result or has Ask()
 * put a question that Resolve() answers. Edits end in Changed(), which saves them and refreshes
 * the labels. capturing_, mode_ and pending_ carry the request between these steps. A set root_
 * means the screen is open, and a running capture has to be ended on the way out, whichever way
 * the screen goes.
 */
#include "flow/ControlsScreen.h"

#include <algorithm>
#include <vector>
#include "flow/screen_building.h"

#include "platform/log/log.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"

namespace bw::game {

void ControlsScreen::Describe(reflect::ClassBuilder<ControlsScreen>& c) {
  c.Handler("Open", &ControlsScreen::Open).Handler("Close", &ControlsScreen::Close);
}
BW_REGISTER(ControlsScreen)

namespace {

using input::Action;
using input::Binding;

constexpr glm::vec4 kPanel{0.07f, 0.09f, 0.12f, 1.0f};
constexpr glm::vec4 kButton{0.15f, 0.45f, 0.8f, 1.0f};
constexpr glm::vec4 kTab{0.25f, 0.3f, 0.38f, 1.0f};
constexpr glm::vec4 kTabOn{0.95f, 0.6f, 0.1f, 1.0f};
constexpr glm::vec4 kWarn{0.8f, 0.3f, 0.2f, 1.0f};

// A group without a title of its own shows its id with the first letter raised, so "crane" would
// read "Crane". The cast to unsigned char matters because toupper is undefined for negative char
// values.
std::string GroupTitle(std::string_view group) {
  if (group == "drive") return "Driving";
  if (group == input::kUiGroup) return "Interface";
  std::string title(group);
  if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

// Joins the action's bindings of one kind with ", " and gives "-" when it has none, so an unbound
// row still shows something.
std::string Labels(std::string_view id, bool pad) {
  std::string text;
  for (Binding b : input::BindingsOf(id)) {
    if (b.IsPad() != pad) continue;
    if (!text.empty()) text += ", ";
    text += input::BindingLabel(b);
  }
  return text.empty() ? "-" : text;
}

std::string Name(Binding b) { return (b.IsPad() ? "pad " : "") + input::BindingLabel(b); }

// Keeps the order of first appearance in the action table. That order places the tabs, and its
// first entry is the page shown on opening.
std::vector<std::string_view> Groups() {
  std::vector<std::string_view> groups;
  for (const Action* a : input::Actions())
    if (std::find(groups.begin(), groups.end(), a->group) == groups.end()) groups.push_back(a->group);
  return groups;
}

}  // namespace

// An inactive object is only activated, and OnEnable() then builds. If the object is already
// active but its screen is down, activating it would change nothing, so OnEnable() is called
// directly. An open screen is left as it is.
void ControlsScreen::Open() {
  if (!GetObject().activeSelf())
    GetObject().SetActive(true);  // OnEnable builds it
  else if (!IsOpen())
    OnEnable();
}

void ControlsScreen::OnEnable() {
  if (IsOpen()) return;
  Build();
  log::Line("Controls screen opened");
}

void ControlsScreen::OnDisable() { TearDown(); }

// Tears down before deactivating, so a further TearDown() from OnDisable() finds root_ empty and
// neither destroys nor logs a second time.
void ControlsScreen::Close() {
  TearDown();
  // Hidden again, so whatever opened it (the Settings screen) can open it once more.
  if (GetObject().activeSelf()) GetObject().SetActive(false);
}

void ControlsScreen::TearDown() {
  if (waiting_) input::EndCapture();
  waiting_ = false;
  capturing_.clear();
  pending_.reset();
  // The page and the question are children of the root and go with it below, so here only the
  // references are dropped.
  question_ = nullptr;
  page_ = nullptr;
  if (Object* root = root_.Get()) {
    GetWorld().Destroy(root);
    log::Line("Controls screen closed");
  }
  root_ = nullptr;
}

void ControlsScreen::OnDestroy() {
  // The world takes the screen's own objects down with the scene.
  if (waiting_) input::EndCapture();
}

void ControlsScreen::Build() {
  World& w = GetWorld();
  Object& root = w.CreateObject(std::string(kRootName));
  root_ = &root;
  auto& canvas = root.AddComponent<ui::Canvas>();
  canvas.sortingOrder = 900;  // above the menus and the pause panel
  canvas.scaleWithScreenSize = true;
  canvas.screenMatchMode = ui::ScreenMatchMode::Expand;
  Object& cover = w.CreateObject("Background", &root);
  PlaceFilling(cover);
  cover.AddComponent<ui::Image>().color = kPanel;  // takes every click meant for what lies below

  AddLabel(root, "Title", "Controls", 64, {0, 480}, {900, 90}, ui::TextAlignment::MiddleCenter);
  const std::vector<std::string_view> groups = Groups();
  // The tabs share 1800 units, at most 320 each: four groups get 320, nine get 200. The max keeps
  // the divisor at 1 or more when the table is empty.
  const float tabW = std::min(320.0f, 1800.0f / static_cast<float>(std::max<size_t>(groups.size(), 1)));
  for (size_t i = 0; i < groups.size(); ++i) {
    const std::string group(groups[i]);
    // Centres the tabs on x = 0: three of width 320 stand at -320, 0 and 320.
    const float x = (static_cast<float>(i) - static_cast<float>(groups.size() - 1) / 2) * tabW;
    AddTextButton(root, "tab_" + group, GroupTitle(group), 30, {x, 380}, {tabW - 20, 70}, kTab,
                  [this, group] { ShowPage(group); });
  }
  AddLabel(root, "Status", "", 30, {0, -390}, {1800, 60}, ui::TextAlignment::MiddleCenter);
  AddTextButton(root, "btnReset", "Reset to defaults", 30, {-260, -470}, {440, 90}, kButton, [this] {
    input::ResetBindings();
    Changed("Every control is back to its default keys and pad inputs.");
  });
  AddTextButton(root, "btnBack", "Back", 30, {260, -470}, {300, 90}, kButton, [this] { Close(); }).isCancel =
      true;
  // Comes after the tabs are made, because ShowPage() finds them by name under the root to colour
  // them.
  ShowPage(groups.empty() ? std::string_view() : groups.front());
  SetStatus("Set: the next key (or pad input) replaces the row's keys (or pad inputs). Add: one more.");
}

void ControlsScreen::ShowPage(std::string_view group) {
  Object* root = root_.Get();
  if (!root) return;
  group_ = std::string(group);
  if (Object* old = page_.Get()) GetWorld().Destroy(old);
  Object& page = GetWorld().CreateObject("Page", root);
  page_ = &page;
  PlaceFilling(page);
  for (const Action* a : input::Actions()) {
    // The loop runs over actions, not tabs, so the tab of a group with several actions is coloured
    // several times, each time alike.
    if (Object* tab = root->FindChild("tab_" + std::string(a->group)))
      if (auto* image = tab->GetComponent<ui::Image>()) image->color = a->group == group ? kTabOn : kTab;
  }
  AddLabel(page, "hAction", "Action", 30, {-660, 300}, {520, 50}).color = {1.0f, 0.8f, 0.3f, 1};
  AddLabel(page, "hKeys", "Keys", 30, {-170, 300}, {440, 50}).color = {1.0f, 0.8f, 0.3f, 1};
  AddLabel(page, "hPad", "Pad", 30, {270, 300}, {420, 50}).color = {0.55f, 0.85f, 1.0f, 1};
  // Rows are 70 high and 72 apart, going down from 230: the second stands at 158, the eighth at
  // -274. Nothing here scrolls, and the status line is centred at -390, which limits how many
  // actions a group can show.
  float y = 230;
  bool first = true;
  for (const Action* a : input::Actions()) {
    if (a->group != group) continue;
    const std::string id(a->id);
    Object& row = GetWorld().CreateObject("row_" + id, &page);
    PlaceCentred(row, {0, y}, {1900, 70});
    AddLabel(row, "Action", std::string(a->label), 30, {-660, 0}, {520, 64});
    AddLabel(row, "Keys", Labels(id, false), 30, {-170, 0}, {440, 64});
    AddLabel(row, "Pad", Labels(id, true), 30, {270, 0}, {420, 64}).color = {0.75f, 0.9f, 1.0f, 1};
    AddTextButton(row, "btnSet", "Set", 30, {575, 0}, {150, 62}, kButton, [this, id] {
      StartCapture(id, Mode::Set);
    }).isDefault = first;
    AddTextButton(row, "btnAdd", "Add", 30, {735, 0}, {150, 62}, kButton,
                  [this, id] { StartCapture(id, Mode::Add); });
    AddTextButton(row, "btnClear", "Clear", 30, {880, 0}, {120, 62}, kWarn, [this, id] {
      // The empty list drops the row's keys and its pad inputs together.
      input::SetBindings(id, {});
      Changed(std::string(input::FindAction(id)->label) + ": no binding now.");
    });
    first = false;
    y -= 72;
  }
}

// Ignored while a question is up or a capture runs, since both still need the capturing_ and mode_
// they began with.
void ControlsScreen::StartCapture(std::string_view action, Mode mode) {
  if (question_.Get() || waiting_) return;
  capturing_ = std::string(action);
  mode_ = mode;
  waiting_ = true;
  input::BeginCapture();
  const Action* a = input::FindAction(action);
  SetStatus("Press the key or pad input " + std::string(mode == Mode::Set ? "for \"" : "to add to \"") +
            std::string(a ? a->label : action) + "\" (Esc or Start cancels).");
}

void ControlsScreen::Update() {
  if (!waiting_) return;
  const input::CaptureState state = input::Capture();
  if (state == input::CaptureState::Captured) {
    // Read before EndCapture(), while the capture it belongs to is still on.
    const std::optional<Binding> b = input::CapturedBinding();
    input::EndCapture();
    waiting_ = false;
    if (b) Take(*b);
  } else if (state != input::CaptureState::Waiting) {
    // Any state but Captured and Waiting counts as a cancel: the capture ends and the bindings
    // stay as they were.
    input::EndCapture();
    waiting_ = false;
    capturing_.clear();
    SetStatus("Nothing changed.");
  }
}

void ControlsScreen::Take(Binding binding) {
  const std::vector<const Action*> others = input::ConflictsOf(capturing_, binding);
  if (others.empty()) {
    // Apply() receives capturing_ as a view and the label lookup needs it too, so it is cleared
    // only after both.
    Apply(capturing_, binding, mode_);
    const Action* a = input::FindAction(capturing_);
    const std::string done = std::string(a ? a->label : "") + ": " + Name(binding) + " now.";
    capturing_.clear();
    return Changed(done);
  }
  Ask(binding, *others.front());
}

void ControlsScreen::Apply(std::string_view action, Binding binding, Mode mode) {
  const auto now = input::BindingsOf(action);
  std::vector<Binding> next;
  for (Binding b : now)
    if (mode == Mode::Add || b.IsPad() != binding.IsPad()) next.push_back(b);
  next.push_back(binding);
  input::SetBindings(action, std::move(next));
}

// Stores the binding and the other action's id for Resolve(), which runs later from a button.
// capturing_ and mode_ stay set for the same reason.
void ControlsScreen::Ask(Binding binding, const Action& other) {
  pending_ = binding;
  pendingOther_ = std::string(other.id);
  Object& q = GetWorld().CreateObject("Question", root_.Get());
  question_ = &q;
  PlaceFilling(q);
  q.AddComponent<ui::Image>().color = {0, 0, 0, 0.75f};  // the rows below take no focus meanwhile
  Object& box = GetWorld().CreateObject("Box", &q);
  PlaceCentred(box, {0, 0}, {1300, 420});
  box.AddComponent<ui::Image>().color = {0.16f, 0.19f, 0.24f, 1};
  const Action* self = input::FindAction(capturing_);
  AddLabel(box, "Text",
           Name(binding) + " already works \"" + std::string(other.label) + "\". Give it to \"" +
               std::string(self ? self->label : "") + "\"?",
           34, {0, 90}, {1200, 160}, ui::TextAlignment::MiddleCenter);
  AddTextButton(box, "btnSwap", "Swap", 30, {-420, -110}, {340, 90}, kButton, [this] { Resolve(true); });
  AddTextButton(box, "btnClearOther", "Clear the other", 30, {0, -110}, {400, 90}, kButton,
                [this] { Resolve(false); });
  auto& cancel = AddTextButton(box, "btnCancel", "Cancel", 30, {420, -110}, {300, 90}, kWarn, [this] {
    if (Object* q = question_.Get()) GetWorld().Destroy(q);
    question_ = nullptr;
    capturing_.clear();
    SetStatus("Nothing changed.");
  });
  cancel.isCancel = true;
  // Cancel is also the default button, so confirming at once changes no binding.
  cancel.isDefault = true;
  SetStatus("A binding serves one control of a machine: swap them, take it from the other, or cancel.");
}

void ControlsScreen::Resolve(bool swap) {
  if (!pending_) return;
  const Binding b = *pending_;
  // What this row gives up (Set replaces its bindings of that kind) goes to the other on a swap.
  std::vector<Binding> given;
  if (mode_ == Mode::Set)
    for (Binding mine : input::BindingsOf(capturing_))
      if (mine.IsPad() == b.IsPad()) given.push_back(mine);
  std::vector<Binding> theirs;
  for (Binding o : input::BindingsOf(pendingOther_))
    if (o != b) theirs.push_back(o);
  if (swap) theirs.insert(theirs.end(), given.begin(), given.end());
  // The other action loses the binding before this one gets it, so the two do not hold it at once.
  // This row's old bindings were collected above because Apply() replaces them.
  input::SetBindings(pendingOther_, theirs);
  Apply(capturing_, b, mode_);
  const Action* self = input::FindAction(capturing_);
  const Action* other = input::FindAction(pendingOther_);
  std::string done = std::string(self ? self->label : "") + ": " + Name(b) + " now";
  done += swap ? "; \"" + std::string(other ? other->label : "") + "\" took its old one."
               : "; taken from \"" + std::string(other ? other->label : "") + "\".";
  if (Object* q = question_.Get()) GetWorld().Destroy(q);
  question_ = nullptr;
  pending_.reset();
  capturing_.clear();
  Changed(done);
}

// Goes through all actions because a swap alters two rows and a reset can alter every one. Actions
// of other groups have no row on this page and are skipped; ShowPage() reads their labels when
// their page is built.
void ControlsScreen::Changed(const std::string& status) {
  input::SaveBindings();
  // The texts of the page in place, so the focus stays where it is.
  if (Object* page = page_.Get())
    for (const Action* a : input::Actions()) {
      Object* row = page->FindChild("row_" + std::string(a->id));
      if (!row) continue;
      if (Object* keys = row->FindChild("Keys")) keys->GetComponent<ui::Text>()->text = Labels(a->id, false);
      if (Object* pad = row->FindChild("Pad")) pad->GetComponent<ui::Text>()->text = Labels(a->id, true);
    }
  SetStatus(status);
  log::Line("Controls: " + status);
}

// Finds the label by its name under the root, so renaming "Status" in Build() would silence it.
// With the screen down it does nothing.
void ControlsScreen::SetStatus(const std::string& text) {
  if (Object* root = root_.Get())
    if (Object* status = root->FindChild("Status"))
      if (auto* t = status->GetComponent<ui::Text>()) t->text = text;
}

}  // namespace bw::game
