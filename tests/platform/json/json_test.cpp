/*
 * Checks the JSON reader from both sides: documents it must refuse, with the place and reason it
 * reports, and documents it must accept. Nested builds input on either side of kMaxDepth, so the
 * two tests together pin the exact limit.
 */
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <string>

namespace bw::json {
namespace {

std::string Nested(size_t depth, const char* open, const char* close) {
  std::string out;
  for (size_t i = 0; i < depth; ++i) out += open;
  for (size_t i = 0; i < depth; ++i) out += close;
  return out;
}

// Each refused document, with the place and the words of the reason.
TEST(Json, RefusesWhatNoFileMayHoldWithThePlace) {
  struct Case {
    std::string text, where, reason;
  };
  // A syntax or number error is placed at line:column of the last character read: in {"a": tru}
  // column 10 is the brace that cuts the literal short. Duplicate keys and excess depth give a
  // JSON Pointer, where k~/ is escaped as k~0~1.
  const Case cases[] = {
      {"1e309", "1:5", "number overflow parsing '1e309'"},
      {"{\"a\": [1, -1e400]}", "1:16", "number overflow"},
      {"{\"a\": 1,\n \"a\": 2}", "/a", "this key is written twice"},
      {"{\"x\": [0, {\"k~/\": 1, \"k~/\": 2}]}", "/x/1/k~0~1", "this key is written twice"},
      {Nested(kMaxDepth + 1, "[", "]"), "/0/0", "nested deeper than 64 levels"},
      {"{\"a\": " + Nested(100000, "{\"b\":", "}"), "/a/b", "nested deeper than 64 levels"},
      {"{\"a\": tru}", "1:10", "syntax error while parsing value"},
      {"", "1:1", "unexpected end of input"},
  };
  for (const Case& c : cases) {
    Problem problem;
    EXPECT_FALSE(Parse(c.text, problem)) << c.text.substr(0, 40);
    const std::string where = problem.Where(c.text);
    // Pointers are compared by prefix, since a too-deep path goes on past /0/0.
    if (c.where.starts_with("/"))
      EXPECT_TRUE(where.starts_with(c.where)) << where;
    else
      EXPECT_EQ(where, c.where) << c.text.substr(0, 40);
    EXPECT_NE(problem.reason.find(c.reason), std::string::npos) << problem.reason;
  }
}

TEST(Json, ReadsDocumentsUpToTheLimitAndCommentsWhenAsked) {
  Problem problem;
  auto deep = Parse(Nested(kMaxDepth, "[", "]"), problem);
  ASSERT_TRUE(deep) << problem.reason;
  auto doc = Parse("{\"b\": 2, \"a\": [1, 2.5, \"x\", null, true], \"c\": {\"a\": 1}}", problem);
  ASSERT_TRUE(doc) << problem.reason;
  EXPECT_EQ((*doc)["a"][1], 2.5);
  EXPECT_EQ((*doc)["c"]["a"], 1);

  const std::string commented = "{\"a\": 1 // why\n}";
  // Comments are refused unless the third argument is true.
  EXPECT_FALSE(Parse(commented, problem));
  EXPECT_TRUE(Parse(commented, problem, true));
}

}  // namespace
}  // namespace bw::json
