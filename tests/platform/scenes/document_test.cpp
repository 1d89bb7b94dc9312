// The flat document the scene reader walks: every value reached in file order past nested
// containers, the first of two same keys found, problems placed.
#include "platform/scenes/impl/document.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bw::scenes::detail {
namespace {

using Node = Document::Node;

// Compact JSON text of what the walk reaches.
std::string Print(Node n) {
  switch (n.kind()) {
    case Document::Kind::Null:
      return "null";
    case Document::Kind::Bool:
      return n.AsBool() ? "true" : "false";
    case Document::Kind::Number: {
      char text[32];
      // The %g format keeps six significant digits, so 18446744073709551615 prints as 1.84467e+19
      // and -2.5e3 as -2500. The longest result, such as -1.79769e+308, fits well within the
      // buffer.
      std::snprintf(text, sizeof text, "%g", n.AsNumber());
      return text;
    }
    case Document::Kind::String:
      // Quotes inside the text are not escaped again, so the parsed t"u prints with a bare quote
      // in the middle, as the expected text has it.
      return "\"" + std::string(n.AsString()) + "\"";
    case Document::Kind::Array: {
      std::string out = "[";
      // A size above 1 means something already follows the opening bracket, because Print returns
      // at least one character for any value.
      for (Node item : n.Items()) out += (out.size() > 1 ? "," : "") + Print(item);
      return out + "]";
    }
    case Document::Kind::Map: {
      std::string out = "{";
      for (auto [key, value] : n.Members())
        out += (out.size() > 1 ? ",\"" : "\"") + std::string(key) + "\":" + Print(value);
      return out + "}";
    }
    // A key is not a value. If the walk handed one out, the "?" would show in the printed text and
    // fail the comparison.
    case Document::Kind::Key:
      break;
  }
  return "?";
}

TEST(Document, WalksEveryValueInFileOrderPastNestedContainers) {
  struct Case {
    std::string text, printed;
  };
  const Case cases[] = {
      {"{\"b\": [1, [2, [3, {}], []], {\"x\": {\"y\": [null]}}], \"a\": \"t\\\"u\", \"c\": true}",
       "{\"b\":[1,[2,[3,{}],[]],{\"x\":{\"y\":[null]}}],\"a\":\"t\"u\",\"c\":true}"},
      {"[] // a comment\n", "[]"},
      {"/* a */ {\"e\": -2.5e3, \"f\": false, \"g\": 18446744073709551615}",
       "{\"e\":-2500,\"f\":false,\"g\":1.84467e+19}"},
      {"\"just a text\"", "\"just a text\""},
  };
  for (const Case& c : cases) {
    Document doc;
    std::string error;
    std::vector<std::string> duplicates;
    ASSERT_TRUE(doc.Parse(c.text, error, duplicates)) << c.text << ": " << error;
    EXPECT_EQ(Print(doc.Root()), c.printed);
    EXPECT_TRUE(duplicates.empty());
  }

  Document doc;
  std::string error;
  std::vector<std::string> duplicates;
  // The second "k" is a number, so the size of 2 and the nested "n" read below can only come from
  // the first. The root's size of 3 counts both "k" members and "m".
  ASSERT_TRUE(doc.Parse("{\"k\": [1, {\"n\": 2}], \"k\": 3, \"m\": {}}", error, duplicates));
  const Node root = doc.Root();
  EXPECT_EQ(root.Size(), 3u);
  EXPECT_EQ(root.Get("k").Size(), 2u) << "the first of two same keys";
  EXPECT_FALSE(root.Get("n")) << "a key of a nested object is not the root's";
  EXPECT_FALSE(root.Get("k").Get("n")) << "an array has no members";
  EXPECT_EQ(root.Get("m").Size(), 0u);
  const reflect::Value copied = root.Get("k").ToValue();
  ASSERT_TRUE(copied.IsArray());
  EXPECT_EQ(copied.AsArray()[1].Find("n")->AsNumber(), 2.0);
  EXPECT_EQ(root.Get("k").Describe(), "an array");
  EXPECT_EQ(root.Get("m").Describe(), "an object");
}

std::string Repeated(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// {"k0": 0, ..., "k<count - 1>": 0, then "k<again>": 1 for each of `again`}.
std::string ManyKeys(int count, const std::vector<int>& again) {
  std::string out = "{";
  for (int i = 0; i < count; ++i) out += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": 0";
  for (int k : again) out += ", \"k" + std::to_string(k) + "\": 1";
  return out + "}";
}

TEST(Document, PlacesEveryProblem) {
  struct Case {
    std::string text;
    bool parses;
    std::vector<std::string> duplicates;
    std::string error;  // a part of it
  };
  const Case cases[] = {
      // The earlier member a container: the walk to the next key skips all it holds.
      {"{\"a\": {\"b\": [1, {\"b\": 1}], \"c\": {\"b\": 2}, \"b\": 3}}", true, {"/a/b"}, ""},
      {"[0, {\"k~/\": 1, \"k~/\": 2}, {\"k~/\": 1}]", true, {"/1/k~0~1"}, ""},
      {"{\"a\": 1, \"a\": 2, \"a\": 3}", true, {"/a", "/a"}, ""},
      // Past a few dozen keys they are looked up in a set, not walked.
      {ManyKeys(100, {3, 99, 50}), true, {"/k3", "/k99", "/k50"}, ""},
      {"{\"a\": [{\"b\": " + std::string(70, '[') + std::string(70, ']') + "}]}",
       false,
       {},
       "at /a/0/b" + Repeated("/0", 60) + ": nested deeper than 64 levels"},
      {"{\n  \"a\": tru\n}", false, {}, "at line 2, column 11: syntax error while parsing value"},
      {"[1e309]", false, {}, "number overflow parsing '1e309'"},
  };
  for (const Case& c : cases) {
    Document doc;
    std::string error;
    std::vector<std::string> duplicates;
    EXPECT_EQ(doc.Parse(c.text, error, duplicates), c.parses) << c.text.substr(0, 40);
    EXPECT_EQ(duplicates, c.duplicates) << c.text.substr(0, 40);
    // An empty expected part is found at position 0, so the cases that parse ask nothing of the
    // error text.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace bw::scenes::detail
