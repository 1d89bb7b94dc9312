#pragma once
// A closed path for background traffic: the waypoints are the container's descendants, depth
// first (the container itself left out), in the order they appear in the scene. The list is
// built when the scene loads. Details: docs/traffic.md.
#include <vector>

#include <glm/vec4.hpp>

#include "platform/core/engine.h"

namespace bw::game {

class WayPoints : public Component {
  BW_CLASS(WayPoints)
 public:
  glm::vec4 rayColor{1.0f, 0.0f, 0.0f, 1.0f};  ///< the path's colour in a debug drawing
  std::vector<Ref<Object>> paht_objs;          ///< the waypoints in path order
  std::vector<Ref<Object>> thaArray;           ///< working copy: the container and its descendants

  void Awake() override;
  /// Rebuilds `paht_objs` from the container's descendants, depth first.
  void Rebuild();
};

}  // namespace bw::game
