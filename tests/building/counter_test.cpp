// The slot and course counter of the wall and rod tasks.
#include "building/Counter.h"

#include "platform/physics/physics.h"
#include "support/world_fixture.h"

namespace bw::game {
namespace {

class CounterTest : public test::WorldTest {
 protected:
  /// A counter over `rows` courses, each with a box trigger; only course 0's is enabled, as the
  /// wall scenes configure them.
  Counter& Build(int rows) {
    auto& counter = world.CreateObject("Counter").AddComponent<Counter>();
    for (int i = 0; i < rows; ++i) {
      Object& line = world.CreateObject("Line" + std::to_string(i));
      auto& box = line.AddComponent<physics::BoxCollider>();
      box.isTrigger = true;
      box.SetEnabled(i == 0);
      counter.lines.emplace_back(&line);
    }
    Frames(1);
    return counter;
  }
  static std::string Open(const Counter& c) {
    std::string s;
    for (const auto& line : c.lines) s += line->GetComponent<physics::BoxCollider>()->enabled() ? '1' : '0';
    return s;
  }
};

TEST_F(CounterTest, SlotsAndCoursesFollowTheTasksCalls) {
  Counter& c = Build(3);
  // What the wall task does: fill slots, reset the slot index, open the next course.
  struct Step {
    const char* op;  // "count" Counting(), "reset" count = 0, "line" ManageLines()
    int count, lineCount;
    const char* open;
  };
  const Step steps[] = {
      {"count", 1, 0, "100"}, {"count", 2, 0, "100"}, {"reset", 0, 0, "100"}, {"line", 0, 1, "010"},
      {"count", 1, 1, "010"}, {"line", 1, 2, "001"},  {"reset", 0, 2, "001"}, {"line", 0, 3, "000"},
      {"line", 0, 4, "000"},  // past the last course nothing accepts pieces
  };
  for (const Step& s : steps) {
    const std::string op = s.op;
    if (op == "count")
      c.Counting();
    else if (op == "reset")
      c.count = 0;
    else
      c.ManageLines();
    EXPECT_EQ(c.count, s.count) << op;
    EXPECT_EQ(c.lineCount, s.lineCount) << op;
    EXPECT_EQ(Open(c), s.open) << op << " to course " << s.lineCount;
  }
}

TEST_F(CounterTest, CourseWithoutItsTriggerIsLoggedAndSkipped) {
  Counter& c = Build(2);
  Object& bare = world.CreateObject("Bare");
  c.lines.emplace_back(&bare);
  c.lines.emplace_back(nullptr);
  c.ManageLines();
  EXPECT_EQ(c.lines[1]->GetComponent<physics::BoxCollider>()->enabled(), true);
  EXPECT_TRUE(logs.Contains("Counter: course 2 'Bare' has no BoxCollider"));
  EXPECT_TRUE(logs.Contains("Counter: course 3 is not set"));
}

}  // namespace
}  // namespace bw::game
