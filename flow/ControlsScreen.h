#pragma once
// The Controls screen: every action of the action table with its keys and pad inputs, a page per
// group (driving, each machine, the interface). Set takes the next key or pad input pressed and
// puts it in place of the row's bindings of that kind (keys, or the pad's); Add keeps them and
// adds it; Clear unbinds the row. A binding another row of the group has is not taken silently:
// a question offers to swap (the other row gets what this one had), to clear it from the other
// row, or to cancel. Reset puts every row back to its defaults. Every change is saved at once
// (input::SaveBindings). It is built when its object is activated and torn down when it closes.
// Works by mouse, keys and pad alone: the Back button is the cancel
// button (Escape, the pad's B), the first row's Set the default. Details: docs/controls.md.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/input/actions.h"

namespace bw::game {

class ControlsScreen : public Component {
  BW_CLASS(ControlsScreen)
 public:
  /// Shows the screen above everything else: a click handler, or activate its object (the
  /// Settings screen's Controls button does).
  void Open();
  /// Hides it again and deactivates its object (its Back button).
  void Close();
  void OnEnable() override;
  void OnDisable() override;
  bool IsOpen() const { return root_.Get() != nullptr; }

  void Update() override;
  void OnDestroy() override;

  /// The name of the screen's root object, for input files and tests.
  static constexpr std::string_view kRootName = "ControlsScreen";

 private:
  enum class Mode { Set, Add };
  void Build();
  void TearDown();
  void ShowPage(std::string_view group);
  void StartCapture(std::string_view action, Mode mode);
  void Take(input::Binding binding);
  void Ask(input::Binding binding, const input::Action& other);
  void Resolve(bool swap);
  void Apply(std::string_view action, input::Binding binding, Mode mode);
  void Changed(const std::string& status);
  void SetStatus(const std::string& text);

  Ref<Object> root_, page_, question_;
  std::string group_;
  std::string capturing_;  // the action waiting for its new binding
  Mode mode_ = Mode::Set;
  bool waiting_ = false;                   // a capture is on
  std::optional<input::Binding> pending_;  // the binding the question is about
  std::string pendingOther_;
};

}  // namespace bw::game
