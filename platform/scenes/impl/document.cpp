// Content files parsed into a Document: nlohmann's SAX events appended to one array.
#include "platform/scenes/impl/document.h"

#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "platform/json/json.h"

namespace bw::scenes::detail {

class Document::Sax {
 public:
  using Json = nlohmann::json;
  Sax(Document& doc, std::string_view text, std::string& error, std::vector<std::string>& duplicates)
      : doc_(doc), text_(text), error_(error), duplicates_(duplicates) {}

  bool null() { return Add(Entry(Kind::Null)), true; }
  bool boolean(bool b) {
    Entry e(Kind::Bool);
    e.flag = b;
    return Add(e), true;
  }
  bool number_integer(Json::number_integer_t n) { return Number(static_cast<double>(n)); }
  bool number_unsigned(Json::number_unsigned_t n) { return Number(static_cast<double>(n)); }
  bool number_float(Json::number_float_t d, const Json::string_t&) { return Number(d); }
  // The parser's buffer is copied, not taken: taken, it would grow again from nothing for the
  // next text.
  bool string(Json::string_t& s) { return Add(TextEntry(Kind::String, s)), true; }
  bool binary(Json::binary_t&) { return true; }  // JSON text has none
  bool start_object(std::size_t) { return Open(Kind::Map); }
  bool start_array(std::size_t) { return Open(Kind::Array); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(Json::string_t& k) {
    Frame& top = stack_.back();
    const auto& entries = doc_.entries_;
    bool twice = false;
    if (top.keys) {
      twice = top.keys->count(k) > 0;
    } else {
      // Earlier members are complete: walk them key to key.
      for (uint32_t at = top.container + 1; at < entries.size() && !twice; at = doc_.End(at + 1))
        twice = doc_.Text(at) == k;
    }
    if (twice) duplicates_.push_back(PointerOfTop() + "/" + bw::json::PointerSegment(k));
    top.key = static_cast<uint32_t>(entries.size());
    const uint32_t members = ++doc_.entries_[top.container].span.size;
    doc_.entries_.push_back(TextEntry(Kind::Key, k));
    // Past a few dozen members the walk would make an object of n keys cost n² compares: its
    // keys go into a set instead. Views into chars_ stay valid: it never grows past its room.
    if (top.keys) {
      top.keys->insert(doc_.Text(top.key));
    } else if (members == kWalkedKeys) {
      top.keys = std::make_unique<std::unordered_set<std::string_view>>();
      for (uint32_t at = top.container + 1; at < entries.size(); at = doc_.End(at + 1))
        top.keys->insert(doc_.Text(at));
    }
    return true;
  }
  bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& e) {
    const std::string at = bw::json::LineColumn(text_, byte);
    const size_t colon = at.find(':');
    error_ = "at line " + at.substr(0, colon) + ", column " + at.substr(colon + 1) + ": " +
             bw::json::ParserReason(e);
    return false;
  }

 private:
  static constexpr uint32_t kWalkedKeys = 32;
  struct Frame {
    uint32_t container;                                          // its entry
    uint32_t key = 0;                                            // an object's latest key entry
    std::unique_ptr<std::unordered_set<std::string_view>> keys;  // an object's keys, past kWalkedKeys
  };

  bool Number(double d) {
    Entry e(Kind::Number);
    e.number = d;
    return Add(e), true;
  }
  Entry TextEntry(Kind kind, const std::string& s) {
    Entry e(kind);
    e.text = {static_cast<uint32_t>(doc_.chars_.size()), static_cast<uint32_t>(s.size())};
    doc_.chars_ += s;
    return e;
  }
  void Add(const Entry& e) {
    if (!stack_.empty() && doc_.entries_[stack_.back().container].kind == Kind::Array)
      ++doc_.entries_[stack_.back().container].span.size;
    doc_.entries_.push_back(e);
  }
  // Reading is recursive; a file nested deeper than any content needs is refused, not followed.
  bool Open(Kind kind) {
    if (stack_.size() >= bw::json::kMaxDepth) {
      error_ =
          "at " + PointerOfTop() + ": nested deeper than " + std::to_string(bw::json::kMaxDepth) + " levels";
      return false;
    }
    Entry e(kind);
    e.span = {0, 0};
    Add(e);
    stack_.push_back({static_cast<uint32_t>(doc_.entries_.size() - 1), 0, nullptr});
    return true;
  }
  bool Close() {
    doc_.entries_[stack_.back().container].span.end = static_cast<uint32_t>(doc_.entries_.size());
    stack_.pop_back();
    return true;
  }
  std::string PointerOfTop() const {
    std::string out;
    for (size_t i = 0; i + 1 < stack_.size(); ++i) {
      const Frame& parent = stack_[i];
      const Entry& e = doc_.entries_[parent.container];
      out += "/" + (e.kind == Kind::Array ? std::to_string(e.span.size - 1)
                                          : bw::json::PointerSegment(doc_.Text(parent.key)));
    }
    return out;
  }

  Document& doc_;
  std::string_view text_;
  std::string& error_;
  std::vector<std::string>& duplicates_;
  std::vector<Frame> stack_;
};

bool Document::Parse(std::string_view text, std::string& error, std::vector<std::string>& duplicates) {
  entries_.clear();
  chars_.clear();
  // Every entry takes a character of the text or more, and every text's character one of the
  // text: below this size the 32-bit places and sizes cannot overflow.
  if (text.size() >= std::numeric_limits<uint32_t>::max()) {
    error = "at line 1, column 1: the file is larger than 4 GiB";
    return false;
  }
  // A scene spends about six characters of text per entry; too much room costs only
  // address space. The texts, without their quotes and escapes, never need more than the
  // text: chars_ is never moved, and views into it stay valid while parsing.
  entries_.reserve(text.size() / 4 + 1);
  chars_.reserve(text.size());
  Sax sax(*this, text, error, duplicates);
  return nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &sax,
                                   nlohmann::json::input_format_t::json, true, true);
}

Document::Node Document::Node::Get(std::string_view key) const {
  for (const Member& m : Members())
    if (m.key == key) return m.value;
  return {};
}

reflect::Value Document::Node::ToValue() const {
  reflect::Value out;
  switch (kind()) {
    case Kind::Null:
    case Kind::Key:
      break;
    case Kind::Bool:
      out.data = AsBool();
      break;
    case Kind::Number:
      out.data = AsNumber();
      break;
    case Kind::String:
      out.data.emplace<std::string>(AsString());
      break;
    case Kind::Array: {
      auto& items = out.data.emplace<reflect::Value::Array>();
      items.reserve(Size());
      for (Node item : Items()) items.push_back(item.ToValue());
      break;
    }
    case Kind::Map: {
      auto& members = out.data.emplace<reflect::Value::Map>();
      members.reserve(Size());
      for (const Member& m : Members()) members.emplace_back(std::string(m.key), m.value.ToValue());
      break;
    }
  }
  return out;
}

std::string Document::Node::Describe() const {
  reflect::Value shown;
  if (IsArray())
    shown.data.emplace<reflect::Value::Array>();
  else if (IsMap())
    shown.data.emplace<reflect::Value::Map>();
  else
    shown = ToValue();
  return shown.Describe();
}

}  // namespace bw::scenes::detail
