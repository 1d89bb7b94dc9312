#pragma once
// A temporary content folder written by the test, and small registered classes that scene
// files can place.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/scenes/scenes.h"

namespace bw::test {

/// A content folder under the temp directory, removed when the test ends.
class ContentDir {
 public:
  ContentDir() {
    static int counter = 0;
    dir = std::filesystem::temp_directory_path() /
          ("bw-scenes-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~ContentDir() { std::filesystem::remove_all(dir); }
  ContentDir(const ContentDir&) = delete;
  ContentDir& operator=(const ContentDir&) = delete;

  void Write(const std::string& relative, const std::string& text) const {
    const auto path = dir / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  /// scenes.json listing `names`, each scene file under scenes/ written by the caller.
  void WriteSceneList(const std::vector<std::string>& names) const {
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "\"" : ", \"") + n + "\"";
    Write("scenes.json", "{\"scenes\": [" + list + "]}");
  }
  std::string File(const std::string& relative) const { return (dir / relative).generic_string(); }

  std::filesystem::path dir;
};

/// Records lifecycle events and carries one field of each kind scene files set.
class ScnProbe : public Component {
  BW_CLASS(ScnProbe)
 public:
  float speed = 1.0f;
  int count = 0;
  bool flag = false;
  std::string label;
  glm::vec3 offset{0.0f};
  std::vector<int> numbers;
  Ref<Object> target;
  Ref<ScnProbe> peer;
  std::vector<Ref<Object>> items;

  int pings = 0;  // working state
  static std::vector<std::string>* trace;
  void Awake() override { Record("awake"); }
  void OnEnable() override { Record("enable"); }
  void Start() override { Record("start"); }
  void OnDestroy() override { Record("destroy"); }
  void Ping() { ++pings; }

 private:
  void Record(const char* what) {
    if (trace) trace->push_back(std::string(what) + ":" + GetObject().Path() + ":" + label);
  }
};

/// A second class, for links that must find a component of one class and not another.
class ScnOther : public Component {
  BW_CLASS(ScnOther)
 public:
  int hits = 0;
  void Hit() { ++hits; }
  // A handler that takes an object: records every call and what it was given.
  std::vector<Object*> taken;
  void Take(Object* o) { taken.push_back(o); }
};

/// Not registered: added in code to drive a test from inside the frame.
class ScnDriver : public Component {
  BW_CLASS(ScnDriver)
 public:
  std::function<void(ScnDriver&)> onUpdate;
  void Update() override {
    if (onUpdate) onUpdate(*this);
  }
};

/// Scene errors as text, one per line, for a failing assertion's message.
inline std::string Texts(const std::vector<scenes::SceneError>& errors) {
  std::string out;
  for (auto& e : errors) out += "\n  " + e.Text();
  return out.empty() ? "\n  (none)" : out;
}

}  // namespace bw::test
