/*
 * Forwards free functions to the world that is current at the moment of the call, so scripts can
 * find, create, copy and destroy objects without holding a world. Nothing is cached between calls:
 * after a switch of the current world, the same call acts on the new one.
 */
#pragma once
// The calls scripts make on the current World, without naming it.
#include "platform/core/world.h"

namespace bw {

inline Object* Find(std::string_view nameOrPath) { return World::Current().Find(nameOrPath); }
inline Object* FindWithTag(std::string_view tag) { return World::Current().FindWithTag(tag); }
inline std::vector<Object*> FindGameObjectsWithTag(std::string_view tag) {
  return World::Current().FindAllWithTag(tag);
}
// `T` appears only in the return type, so callers must spell it out: FindObjectOfType<Foo>().
template <class T>
T* FindObjectOfType() {
  return World::Current().FindObjectOfType<T>();
}
inline Object& CreateObject(std::string name, Object* parent = nullptr) {
  return World::Current().CreateObject(std::move(name), parent);
}
inline void Destroy(Object* object, float delaySec = 0) { World::Current().Destroy(object, delaySec); }
// Overloaded with the object form, so a bare nullptr is ambiguous and does not compile; a typed
// pointer picks the overload.
inline void Destroy(Component* component, float delaySec = 0) {
  World::Current().Destroy(component, delaySec);
}
inline void DontDestroyOnLoad(Object* object) { World::Current().DontDestroyOnLoad(object); }
inline Object* Instantiate(const Object& original, Object* parent = nullptr) {
  return World::Current().Instantiate(original, parent);
}
inline Object* Instantiate(const Object& original, glm::vec3 position, glm::quat rotation,
                           Object* parent = nullptr) {
  return World::Current().Instantiate(original, position, rotation, parent);
}

}  // namespace bw
