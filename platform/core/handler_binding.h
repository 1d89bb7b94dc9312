#pragma once
// A parameterless handler of one component, named in content: buttons, event triggers, trigger
// and delay bindings all call their handlers through it.
//
//   {"target": "Level1/GameManager", "class": "GameManager", "handler": "LevelComplete"}
//   {"target": "#pump", "class": "PumpFiller", "handler": "StartFilling", "object": "."}
//
// A handler declared with an object parameter receives the binding's `object` (null when the
// binding names none); a parameterless handler refuses an `object`.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace bw {

/// The first component of class `className` on the object at `target`, handler `handler` of
/// that class. In content the object, the class, the object's component of that class and the
/// handler are all checked when the file loads.
struct HandlerBinding {
  Ref<Object> target;
  std::string className;
  std::string handler;
  Ref<Object> object;  ///< passed to a handler that takes an object; optional

  /// Calls the handler, guarded like a script callback; disabled components and inactive
  /// objects are called too (a binding names a component, not a state). A target gone, or no
  /// longer holding the class, gives one log line naming `source` and the binding.
  void Invoke(const Object& source) const;
  /// "GameManager.LevelComplete on 'Level1/GameManager'".
  std::string Text() const;
  /// A checked binding built in code; nullopt (and the reason) when the object has no component
  /// of the class or the class has no such handler.
  static std::optional<HandlerBinding> Make(Object& target, std::string_view className,
                                            std::string_view handler, std::string* reason = nullptr);
};

/// Calls every binding in order. A handler may change the list it was called from: the calls
/// work on a copy.
void InvokeAll(const std::vector<HandlerBinding>& bindings, const Object& source);

}  // namespace bw

namespace bw::reflect {
template <>
struct FieldTraits<HandlerBinding> {
  static std::string Name() { return "handler binding"; }
  static std::optional<std::string> Assign(HandlerBinding& f, const Value& v, const Resolver& r);
  static void Copy(const HandlerBinding& a, HandlerBinding& b, const Remap& m);
};
}  // namespace bw::reflect
