#pragma once
// Reflection: a class declares its configured fields and its parameterless handlers by
// name, once. Scene files set fields through it, copies copy them, buttons and delayed
// calls reach handlers through it.
//
//   class Hook : public bw::Component {
//     BW_CLASS(Hook)
//    public:
//     float speed = 2.0f;                       // the default applies where a scene sets none
//     bw::Ref<bw::Object> crane;
//     void Release();
//   };
//   void Hook::Describe(bw::reflect::ClassBuilder<Hook>& c) {
//     c.Field("speed", &Hook::speed).Field("crane", &Hook::crane).Handler("Release", &Hook::Release);
//   }
//   BW_REGISTER(Hook)                            // in the .cpp: makes "Hook" known by name
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/ref.h"

namespace bw {
class Component;
class Object;
}  // namespace bw

namespace bw::reflect {

/// A configured value as read from a scene file: a small JSON-like tree.
struct Value {
  struct Member;
  using Array = std::vector<Value>;
  /// Members in file order. Its element is a class of its own, not std::pair: a pair of an
  /// incomplete type cannot be named inside the type (clang with libstdc++ refuses it).
  using Map = std::vector<Member>;
  std::variant<std::monostate, bool, double, std::string, Array, Map> data;

  bool IsNull() const { return data.index() == 0; }
  bool IsBool() const { return data.index() == 1; }
  bool IsNumber() const { return data.index() == 2; }
  bool IsString() const { return data.index() == 3; }
  bool IsArray() const { return data.index() == 4; }
  bool IsMap() const { return data.index() == 5; }
  const Array& AsArray() const { return std::get<Array>(data); }
  const Map& AsMap() const { return std::get<Map>(data); }
  const std::string& AsString() const { return std::get<std::string>(data); }
  double AsNumber() const { return std::get<double>(data); }
  bool AsBool() const { return std::get<bool>(data); }
  const Value* Find(std::string_view key) const;  ///< map member or null
  std::string Describe() const;                   ///< "a number", "\"fast\"", "an array" ... for errors
};

struct Value::Member {
  std::string first;
  Value second;
  Member(std::string key, Value value) : first(std::move(key)), second(std::move(value)) {}
};

/// Turns a path written in a scene into the thing it names. Implemented by the scene loader.
class Resolver {
 public:
  virtual ~Resolver() = default;
  /// The object at a scene path, or null with the reason in `error`.
  virtual Object* ResolveObject(std::string_view path, std::string& error) const = 0;
  /// An asset (clip, material, texture, sprite, font ...) by name; null with a reason.
  virtual Identity* ResolveAsset(std::string_view kind, std::string_view name, std::string& error) const = 0;
};

/// Maps things of a copied hierarchy to their copies; everything else maps to itself.
class Remap {
 public:
  virtual ~Remap() = default;
  virtual Identity* Map(Identity* original) const = 0;
};

/// How one field type is read from a scene value and copied. Specialise for new types.
template <class T, class = void>
struct FieldTraits;  // no default: an unsupported field type fails to compile

class FieldInfo {
 public:
  explicit FieldInfo(std::string name) : name_(std::move(name)) {}
  virtual ~FieldInfo() = default;
  const std::string& Name() const { return name_; }
  virtual std::string TypeName() const = 0;
  /// Sets the field from a scene value; returns the reason when the value does not fit.
  virtual std::optional<std::string> Assign(Component& target, const Value& value,
                                            const Resolver& resolver) const = 0;
  virtual void Copy(const Component& from, Component& to, const Remap& remap) const = 0;

 private:
  std::string name_;
};

struct HandlerInfo {
  std::string name;
  /// Calls the handler; one that takes an object gets none (null).
  std::function<void(Component&)> call;
  /// Set only for a handler that takes an object (the `object` of a binding, possibly null).
  std::function<void(Component&, Object*)> callWithObject;
};

/// Which per-frame callbacks a class overrides; the world dispatches each callback only to the
/// components whose class overrides it.
enum FrameCallback : unsigned { kFixedUpdate = 1u, kUpdate = 2u, kLateUpdate = 4u, kAllFrameCallbacks = 7u };

/// The frame callbacks `C` overrides. A callback `C` hides from this header (declared private)
/// counts as overridden: only an own declaration can be private.
template <class C>
constexpr unsigned FrameCallbacksOf() {
  using Plain = void (Component::*)();
  unsigned mask = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&C::FixedUpdate), Plain>; })
    mask |= kFixedUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&C::Update), Plain>; }) mask |= kUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&C::LateUpdate), Plain>; }) mask |= kLateUpdate;
  return mask;
}

struct ClassInfo {
  std::string name;
  const std::type_info* type = nullptr;
  unsigned frameCallbacks = kAllFrameCallbacks;        ///< FrameCallback bits the class overrides
  std::function<std::unique_ptr<Component>()> create;  ///< null for abstract classes
  std::vector<std::shared_ptr<const FieldInfo>> fields;
  std::vector<HandlerInfo> handlers;

  const FieldInfo* FindField(std::string_view field) const;
  const HandlerInfo* FindHandler(std::string_view handler) const;
};

/// Registers a class under its name; a second class of the same name is refused (logged).
bool Register(const ClassInfo& info);
/// A registered class by name, or null.
const ClassInfo* FindClass(std::string_view name);
/// Every registered class, sorted by name.
std::vector<const ClassInfo*> AllClasses();

template <class C>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  template <class F>
  ClassBuilder& Field(std::string name, F C::*member) {
    struct Impl final : FieldInfo {
      F C::*member;
      Impl(std::string n, F C::*m) : FieldInfo(std::move(n)), member(m) {}
      std::string TypeName() const override { return FieldTraits<F>::Name(); }
      std::optional<std::string> Assign(Component& target, const Value& value,
                                        const Resolver& resolver) const override {
        return FieldTraits<F>::Assign(static_cast<C&>(target).*member, value, resolver);
      }
      void Copy(const Component& from, Component& to, const Remap& remap) const override {
        FieldTraits<F>::Copy(static_cast<const C&>(from).*member, static_cast<C&>(to).*member, remap);
      }
    };
    info_.fields.push_back(std::make_shared<Impl>(std::move(name), member));
    return *this;
  }

  ClassBuilder& Handler(std::string name, void (C::*method)()) {
    info_.handlers.push_back(
        {std::move(name), [method](Component& c) { (static_cast<C&>(c).*method)(); }, {}});
    return *this;
  }
  /// A handler that takes one object, given by the binding's `object` (a button passing itself);
  /// called with null where the binding names none, and by delayed calls.
  ClassBuilder& Handler(std::string name, void (C::*method)(Object*)) {
    info_.handlers.push_back({std::move(name),
                              [method](Component& c) { (static_cast<C&>(c).*method)(nullptr); },
                              [method](Component& c, Object* o) { (static_cast<C&>(c).*method)(o); }});
    return *this;
  }

  /// Takes over the fields and handlers a base class declares.
  template <class Base>
  ClassBuilder& Inherit() {
    const ClassInfo& base = Base::StaticClass();
    info_.fields.insert(info_.fields.end(), base.fields.begin(), base.fields.end());
    info_.handlers.insert(info_.handlers.end(), base.handlers.begin(), base.handlers.end());
    return *this;
  }

 private:
  ClassInfo& info_;
};

template <class C>
const ClassInfo& BuildClass(const char* name) {
  static const ClassInfo info = [name] {
    ClassInfo i;
    i.name = name;
    i.type = &typeid(C);
    i.frameCallbacks = FrameCallbacksOf<C>();
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
      i.create = [] { return std::unique_ptr<Component>(new C()); };
    ClassBuilder<C> builder(i);
    C::Describe(builder);
    return i;
  }();
  return info;
}

// ---- field traits for the common types -------------------------------------------------

std::optional<std::string> AssignNumber(double& out, const Value& v);
/// A number value as a float; a problem when it lies beyond the float range.
std::optional<std::string> FloatFrom(const Value& v, float& out);
std::optional<std::string> AssignFloats(float* out, int count, const Value& v);

template <>
struct FieldTraits<bool> {
  static std::string Name() { return "boolean"; }
  static std::optional<std::string> Assign(bool& f, const Value& v, const Resolver&) {
    if (!v.IsBool()) return "expected true or false, found " + v.Describe();
    f = v.AsBool();
    return std::nullopt;
  }
  static void Copy(const bool& a, bool& b, const Remap&) { b = a; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static std::string Name() { return std::is_integral_v<T> ? "integer" : "number"; }
  static std::optional<std::string> Assign(T& f, const Value& v, const Resolver&) {
    double d = 0;
    if (auto e = AssignNumber(d, v)) return e;
    if constexpr (std::is_integral_v<T>) {
      if (d != std::trunc(d)) return "expected a whole number, found " + v.Describe();
      // Bounds as doubles that are exact (powers of two), checked before any conversion.
      const double end = std::ldexp(1.0, std::numeric_limits<T>::digits);
      if (d < (std::is_signed_v<T> ? -end : 0.0) || d >= end)
        return "number out of range: " + v.Describe() + " (" + std::to_string(std::numeric_limits<T>::min()) +
               " to " + std::to_string(std::numeric_limits<T>::max()) + ")";
      f = static_cast<T>(d);
    } else if constexpr (std::is_same_v<T, float>) {
      return FloatFrom(v, f);
    } else {
      f = static_cast<T>(d);
    }
    return std::nullopt;
  }
  static void Copy(const T& a, T& b, const Remap&) { b = a; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static std::string Name() { return "integer"; }
  static std::optional<std::string> Assign(T& f, const Value& v, const Resolver& r) {
    int i = 0;
    if (auto e = FieldTraits<int>::Assign(i, v, r)) return e;
    f = static_cast<T>(i);
    return std::nullopt;
  }
  static void Copy(const T& a, T& b, const Remap&) { b = a; }
};

template <>
struct FieldTraits<std::string> {
  static std::string Name() { return "text"; }
  static std::optional<std::string> Assign(std::string& f, const Value& v, const Resolver&) {
    if (!v.IsString()) return "expected a text, found " + v.Describe();
    f = v.AsString();
    return std::nullopt;
  }
  static void Copy(const std::string& a, std::string& b, const Remap&) { b = a; }
};

template <int N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static std::string Name() { return "vector of " + std::to_string(N) + " numbers"; }
  static std::optional<std::string> Assign(V& f, const Value& v, const Resolver&) {
    return AssignFloats(&f[0], N, v);
  }
  static void Copy(const V& a, V& b, const Remap&) { b = a; }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static std::string Name() { return "array of " + FieldTraits<T>::Name(); }
  static std::optional<std::string> Assign(std::vector<T>& f, const Value& v, const Resolver& r) {
    if (!v.IsArray()) return "expected an array, found " + v.Describe();
    std::vector<T> out(v.AsArray().size());
    for (size_t i = 0; i < out.size(); ++i)
      if (auto e = FieldTraits<T>::Assign(out[i], v.AsArray()[i], r))
        return "[" + std::to_string(i) + "]: " + *e;
    f = std::move(out);
    return std::nullopt;
  }
  static void Copy(const std::vector<T>& a, std::vector<T>& b, const Remap& m) {
    b.resize(a.size());
    for (size_t i = 0; i < a.size(); ++i) FieldTraits<T>::Copy(a[i], b[i], m);
  }
};

/// Links to objects and components: a scene path ("Level1/Truck"); a component link takes
/// the first component of the field's class on that object. null leaves the link empty.
std::optional<std::string> ResolveLink(Identity*& out, const Value& v, const Resolver& r,
                                       const std::function<Identity*(Object&)>& pick, const char* what);

template <class T>
struct FieldTraits<Ref<T>> {
  static std::string Name() { return "link"; }
  static std::optional<std::string> Assign(Ref<T>& f, const Value& v, const Resolver& r);
  static void Copy(const Ref<T>& a, Ref<T>& b, const Remap& m) {
    Identity* target = a.Get();
    b = target ? static_cast<T*>(m.Map(target)) : nullptr;
  }
};

}  // namespace bw::reflect

/// Declares the reflection entry points of a component class; put it first in the class.
#define BW_CLASS(T)                                                                                 \
 public:                                                                                            \
  [[maybe_unused]] static constexpr const char* kClassName = #T;                                    \
  static void Describe(::bw::reflect::ClassBuilder<T>& c);                                          \
  static const ::bw::reflect::ClassInfo& StaticClass() { return ::bw::reflect::BuildClass<T>(#T); } \
  const ::bw::reflect::ClassInfo& GetClass() const override { return StaticClass(); }               \
                                                                                                    \
 private:

/// Makes a class known by its name (scene files, check). Put it once in the class's .cpp.
#define BW_REGISTER(T) static const bool bw_registered_##T = ::bw::reflect::Register(T::StaticClass());
