// World transforms are cached per object; every read must match a fresh computation from the
// local values up the parent chain, whatever was written, moved or re-parented before it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace bw {
namespace {

// The uncached reference: the chain's local matrices multiplied from the root down.
glm::mat4 FreshMatrix(const Object& o) {
  // Reads from right to left: a point is scaled, then rotated, then moved. Another order would
  // give a different matrix once a scale is uneven.
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), o.localPosition()) *
                          glm::mat4_cast(o.localRotation()) * glm::scale(glm::mat4(1.0f), o.localScale());
  // The recursion ends at the object without a parent. The parent's matrix goes on the left,
  // because the local transform is applied first.
  return o.parent() ? FreshMatrix(*o.parent()) * local : local;
}
// Rotations are multiplied without regard to scale, so a mirrored parent leaves its children's
// rotation as it is.
glm::quat FreshRotation(const Object& o) {
  return o.parent() ? FreshRotation(*o.parent()) * o.localRotation() : o.localRotation();
}
// The caller uses just the signs of this product. Two mirrored levels cancel: -1 * -1 is positive.
glm::vec3 FreshScaleSigns(const Object& o) {
  return o.parent() ? FreshScaleSigns(*o.parent()) * o.localScale() : o.localScale();
}

// The ASSERT checks leave this function at the first mismatch but not its caller, which has to ask
// for fatal failures itself.
void ExpectFresh(const Object& o, const std::string& step) {
  const std::string where = step + ", '" + o.Path() + "'";
  const glm::mat4 m = FreshMatrix(o);
  const glm::mat4 cached = o.localToWorldMatrix();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      ASSERT_NEAR(cached[c][r], m[c][r], 1e-4f) << where << " matrix [" << c << "][" << r << "]";
  const glm::vec3 p = o.position(), fp = glm::vec3(m[3]);
  for (int i = 0; i < 3; ++i) ASSERT_NEAR(p[i], fp[i], 1e-4f) << where << " position " << i;
  ASSERT_GT(std::abs(glm::dot(o.rotation(), FreshRotation(o))), 0.99999f) << where << " rotation";
  const glm::vec3 s = o.lossyScale(), signs = FreshScaleSigns(o);
  for (int i = 0; i < 3; ++i) {
    // The length of a matrix column gives the size of the scale but loses its sign. A lone scale
    // of (-1, 1.5, 1) has column lengths 1, 1.5 and 1, and the sign product turns the first into
    // -1.
    const float length = glm::length(glm::vec3(m[i]));
    ASSERT_NEAR(s[i], signs[i] < 0 ? -length : length, 1e-4f) << where << " lossy scale " << i;
  }
  const glm::vec3 probe(0.3f, -1.2f, 2.5f);
  // Going to world space and back exercises the inverse too, so an inverse left over from before a
  // write shows up here. The looser tolerance below allows for the rounding of both trips.
  const glm::vec3 back = o.InverseTransformPoint(o.TransformPoint(probe));
  for (int i = 0; i < 3; ++i) ASSERT_NEAR(back[i], probe[i], 1e-3f) << where << " inverse";
}

TEST(TransformCache, EveryReadAfterAWriteMatchesAFreshComputation) {
  World world;
  // A chain ten deep (the excavator's scoop is), a second tree beside it, and a loose root.
  std::vector<Object*> chain{&world.CreateObject("Base")};
  // Each new object hangs under the one created before it, so the index in the chain is also the
  // depth at the start.
  for (int i = 1; i < 10; ++i) chain.push_back(&world.CreateObject("L" + std::to_string(i), chain.back()));
  Object& other = world.CreateObject("Other");
  Object& otherKid = world.CreateObject("OtherKid", &other);
  Object& loose = world.CreateObject("Loose");
  for (size_t i = 0; i < chain.size(); ++i) {
    chain[i]->SetLocalPosition({0.5f, 1.0f + 0.1f * float(i), -0.25f});
    chain[i]->SetLocalEulerAngles({5.0f * float(i), 10.0f, -3.0f});
  }
  other.SetLocalPosition({4, 0, 1});
  // Five objects lie below this one, so a write here has to reach caches further down, while those
  // above must stay as they were.
  Object* mid = chain[4];
  Object* leaf = chain.back();
  std::vector<Object*> copies;

  // Built anew for each round, since the set of copies grows. An original keeps its place in the
  // list wherever it is re-parented, while copies are found by walking down from their root.
  auto everyone = [&] {
    std::vector<Object*> all = chain;
    all.insert(all.end(), {&other, &otherKid, &loose});
    // A std::function, because the lambda calls itself and needs a name to do so.
    std::function<void(Object*)> below = [&](Object* o) {
      all.push_back(o);
      for (Object* c : o->children()) below(c);
    };
    for (Object* c : copies) below(c);
    return all;
  };
  // The steps build on one another and must stay in order: each starts from the poses and parents
  // the last one left, and "copy moved" needs the copy made earlier. The writes run when called in
  // the loop below, not while the table is built.
  const struct {
    const char* step;
    std::function<void()> write;
  } steps[] = {
      {"root moved",
       [&] {
         chain[0]->SetLocalPosition({3, 2, 1});
       }},
      {"root turned",
       [&] {
         chain[0]->SetLocalRotation(math::Euler({0, 90, 0}));
       }},
      {"root scaled",
       [&] {
         chain[0]->SetLocalScale({2, 0.5f, 1});
       }},
      {"mid turned in self space",
       [&] {
         mid->Rotate({0, 0, 30});
       }},
      {"mid turned in world space",
       [&] {
         mid->Rotate({1, 0, 0}, 45, false);
       }},
      {"mid scaled negative",
       [&] {
         mid->SetLocalScale({-1, 1.5f, 1});
       }},
      {"mid world rotation set",
       [&] {
         mid->SetRotation(math::Euler({10, 20, 30}));
       }},
      {"mid euler set",
       [&] {
         mid->SetEulerAngles({0, 45, 0});
       }},
      {"leaf world position set",
       [&] {
         // A world position has to be turned into a local one through the parent, which by now is
         // scaled, turned and mirrored.
         leaf->SetPosition({1, 1, 1});
       }},
      {"leaf translated",
       [&] {
         leaf->Translate({0, 0, 2});
       }},
      {"leaf looks at",
       [&] {
         leaf->LookAt({5, 0, 5});
       }},
      {"mid re-parented keeping its pose", [&] { mid->SetParent(&otherKid); }},
      {"new parent moved",
       [&] {
         other.SetLocalPosition({-2, 3, 0});
       }},
      {"new parent scaled",
       [&] {
         otherKid.SetLocalScale({3, 3, 3});
       }},
      {"mid re-parented in local terms", [&] { mid->SetParent(chain[2], false); }},
      {"old parent turned",
       [&] {
         chain[2]->SetLocalEulerAngles({0, 0, 90});
       }},
      {"leaf made a root", [&] { leaf->SetParent(nullptr); }},
      {"a root put under the chain", [&] { loose.SetParent(chain[7]); }},
      {"chain top moved",
       [&] {
         chain[0]->SetPositionAndRotation({0, 5, 0}, math::Euler({0, 180, 0}));
       }},
      {"subtree copied",
       [&] {
         // By now this subtree is L1 to L8 with Loose under L7; L9 has become a root of its own.
         copies.push_back(world.Instantiate(*chain[1], {1, 2, 3}, math::Euler({0, 30, 0})));
       }},
      {"copy moved",
       [&] {
         copies.back()->SetLocalPosition({7, 0, 0});
       }},
      {"original moved after the copy",
       [&] {
         // The copy must stay where it is: its values are checked against its own parent chain,
         // not the original's.
         chain[1]->SetLocalPosition({0, -1, 0});
       }},
  };
  // Without this round the first write would meet empty caches, and a missed invalidation would go
  // unnoticed.
  for (Object* o : everyone()) ExpectFresh(*o, "before");  // every cache filled
  for (const auto& s : steps) {
    s.write();
    // Reading all objects also fills their caches again, so the next write meets full ones.
    for (Object* o : everyone()) ExpectFresh(*o, s.step);
    // Later steps build on this state, so going on would only repeat the same failure.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The world values are glm's own products to the bit (the engine writes them out for speed):
// no reordered sum, no fused multiply-add, the signs of zeros kept. Rotations by right angles
// and half turns give exact and negative zeros in the matrices, mirrored and tiny scales give
// negative and subnormal-leaning entries.
TEST(TransformCache, WorldValuesAreGlmsProductsToTheBit) {
  World world;
  const struct {
    // Listed from the root down; each level becomes the child of the one before.
    glm::vec3 position, euler, scale;
  } levels[] = {
      {{-0.0f, 0.0f, -0.0f}, {0, 180, 0}, {1, 1, 1}},
      {{0.1f, -2.5f, 1e-3f}, {90, 0, -90}, {-1, 1, 1}},
      {{3e4f, 0.3f, -7.25f}, {0, -90, 180}, {0.5f, 2, 1e-3f}},
      {{-0.0f, -0.0f, -0.0f}, {12.5f, 33, -71}, {1, -1, -1}},
      {{1.0f / 3, 2.0f / 3, -1.0f / 7}, {-180, 45, 90}, {3, 3, 3}},
      {{0.0f, 1e-7f, -1e-7f}, {0.0f, 0.0f, 0.0f}, {1, 1, 1}},
  };
  std::vector<Object*> chain;
  for (const auto& l : levels) {
    Object& o =
        world.CreateObject("L" + std::to_string(chain.size()), chain.empty() ? nullptr : chain.back());
    o.SetLocalPosition(l.position);
    o.SetLocalEulerAngles(l.euler);
    o.SetLocalScale(l.scale);
    chain.push_back(&o);
  }
  // Compared as integers because == takes -0 and 0 as equal and would hide a lost sign.
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  const glm::vec3 probe(-0.0f, 0.75f, -1.5f);
  for (Object* o : chain) {
    // Rounding depends on how the products are grouped, so the reference multiplies from the root
    // down; grouping from the leaf up could differ in the last bits.
    const glm::mat4 fresh = FreshMatrix(*o);
    const glm::mat4 cached = o->localToWorldMatrix();
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        EXPECT_EQ(bits(cached[c][r]), bits(fresh[c][r])) << o->name() << " matrix [" << c << "][" << r << "]";
    const glm::vec3 point = o->TransformPoint(probe), freshPoint = glm::vec3(fresh * glm::vec4(probe, 1.0f));
    const glm::vec3 position = o->position();
    // A root's position is expected exactly as written. Its x is -0 here, and adding +0 in a
    // matrix product would turn that into +0.
    const glm::vec3 freshPosition =
        o->parent() ? glm::vec3(FreshMatrix(*o->parent()) * glm::vec4(o->localPosition(), 1.0f))
                    : o->localPosition();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bits(point[i]), bits(freshPoint[i])) << o->name() << " point " << i;
      EXPECT_EQ(bits(position[i]), bits(freshPosition[i])) << o->name() << " position " << i;
    }
  }
}

}  // namespace
}  // namespace bw
