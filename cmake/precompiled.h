// The headers nearly every unit of the game's libraries and programs reads, compiled once per
// build (cmake/precompiled.cmake): the standard library's, glm and the JSON library. The game's
// own headers stay out: a change to one rebuilds only the units that include it.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
