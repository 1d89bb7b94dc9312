// The strict reader: nlohmann's SAX interface building the document, with the nesting and
// duplicate-key rules checked as each container opens and each key arrives.
#include "platform/json/json.h"

#include <set>
#include <vector>

namespace bw::json {
namespace {

using Json = nlohmann::json;

// Takes the parser's events in document order and grows root from them; a handler that returns
// false stops the parse. Each container start pushes a frame and each end pops it, so stack_ holds
// the open containers from outermost to innermost. A refusal fills problem_ before returning, as
// false alone carries no reason.
class Builder {
 public:
  explicit Builder(Problem& problem) : problem_(problem) {}
  Json root;

  bool null() { return Add(nullptr), true; }
  bool boolean(bool b) { return Add(b), true; }
  bool number_integer(Json::number_integer_t n) { return Add(n), true; }
  bool number_unsigned(Json::number_unsigned_t n) { return Add(n), true; }
  bool number_float(Json::number_float_t d, const Json::string_t&) { return Add(d), true; }
  bool string(Json::string_t& s) { return Add(std::move(s)), true; }
  bool binary(Json::binary_t&) { return Add(nullptr), true; }  // JSON text has none
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return stack_.pop_back(), true; }
  bool end_array() { return stack_.pop_back(), true; }
  bool key(Json::string_t& k) {
    Frame& top = stack_.back();
    // Tested as the key arrives, because storing a second value under it would silently replace
    // the first. In {"a":[1,{"b":1,"b":2}]} the second b is reported at /a/1/b.
    if (!top.keys.insert(k).second) {
      problem_.pointer = PointerOfTop() + "/" + PointerSegment(k);
      problem_.reason = "this key is written twice";
      return false;
    }
    // Held until the value's own event, when Add stores under it; the set keeps a separate copy,
    // so k can be moved from here.
    top.key = std::move(k);
    return true;
  }
  bool parse_error(std::size_t byte, const std::string&, const Json::exception& e) {
    problem_.byte = byte;
    problem_.reason = ParserReason(e);
    return false;
  }

 private:
  struct Frame {
    Json* value;
    std::set<std::string> keys;  // objects only
    std::string key;             // the key of the member being read
  };

  // Only the innermost open container grows, so the pointers on the stack stay valid.
  Json* Add(Json v) {
    // With no container open this is the outermost value, which may be a plain scalar.
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Frame& top = stack_.back();
    if (top.value->is_array()) {
      top.value->push_back(std::move(v));
      return &top.value->back();
    }
    return &((*top.value)[top.key] = std::move(v));
  }
  bool Open(Json empty) {
    // Counts the containers already open: with 64 open, the next one is refused before anything is
    // added for it.
    if (stack_.size() >= kMaxDepth) {
      problem_.pointer = PointerOfTop();
      if (problem_.pointer.empty()) problem_.pointer = "/";
      problem_.reason = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
      return false;
    }
    Json* at = Add(std::move(empty));
    stack_.push_back({at, {}, {}});
    return true;
  }
  // Path from the root to the innermost open container, so the last frame adds no segment of its
  // own. An array already holds the child being read, hence size() - 1 as its index.
  std::string PointerOfTop() const {
    std::string out;
    for (size_t i = 0; i + 1 < stack_.size(); ++i) {
      const Frame& parent = stack_[i];
      out += "/" + (parent.value->is_array() ? std::to_string(parent.value->size() - 1)
                                             : PointerSegment(parent.key));
    }
    return out;
  }

  Problem& problem_;
  std::vector<Frame> stack_;
};

}  // namespace

std::string ParserReason(const nlohmann::json::exception& e) {
  // "[json.exception.parse_error.101] parse error at line 3, column 7: syntax error ..." and
  // "[json.exception.out_of_range.406] number overflow parsing '1e309'": the place is told by
  // the byte offset instead.
  std::string what = e.what();
  const size_t column = what.find(", column ");
  const size_t colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
  const size_t bracket = what.find("] ");
  if (colon != std::string::npos) return what.substr(colon + 2);
  if (bracket != std::string::npos) return what.substr(bracket + 2);
  return what;
}

std::string LineColumn(std::string_view text, size_t byte) {
  // Makes the offset 0-based, reading 0 like 1 and holding anything past the text at its end. In
  // "a\nbc" byte 4 becomes index 3 on a line starting at 2, giving 2:2. Columns count bytes, not
  // characters.
  const size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < end; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  return std::to_string(line) + ":" + std::to_string(end - lineStart + 1);
}

std::string Problem::Where(std::string_view text) const {
  return pointer.empty() ? LineColumn(text, byte) : pointer;
}

std::string PointerSegment(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  // A single pass over the original characters, so the ~ of a new ~1 is not escaped again: a/b~c
  // becomes a~1b~0c.
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::optional<Json> Parse(std::string_view text, Problem& problem, bool comments) {
  problem = {};
  Builder builder(problem);
  // The true makes any text after the document an error.
  if (!Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json, true, comments)) {
    if (problem.reason.empty()) problem.reason = "cannot be read as JSON";
    return std::nullopt;
  }
  return std::move(builder.root);
}

}  // namespace bw::json
