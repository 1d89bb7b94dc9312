#pragma once
// Private: a content file parsed into one flat array of values in file order.
//
// nlohmann's SAX parser hands each value to the Document, which appends it to one array: a
// container is one entry followed by its members (a key entry, then the value) or items, and
// it knows where its last one ends; texts live in one buffer. Reading a file so costs a few
// large blocks instead of a heap block per object, array and long text, and freeing it is
// freeing those blocks. The reader walks it through Node views and copies out only what it
// keeps (a component's field values).
//
//   Document doc;
//   if (!doc.Parse(text, error, duplicates)) Report("bad JSON " + error);
//   for (auto [key, value] : doc.Root().Members()) ...
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/reflect/reflect.h"

namespace bw::scenes::detail {

class Document {
  struct Entry;

 public:
  enum class Kind : uint8_t { Null, Bool, Number, String, Array, Map, Key };

  /// Parses `text`; // and /* */ comments are allowed. False with `error` set ("at line 3,
  /// column 7: syntax error while parsing ...", "at /a/0: nested deeper than 64 levels").
  /// `duplicates` gets the JSON pointer of every key written twice in one object; both stay,
  /// and a lookup finds the first.
  bool Parse(std::string_view text, std::string& error, std::vector<std::string>& duplicates);

  class Node;
  /// An object's member: its key and its value.
  struct Member;

  /// Walks the items of an array or the members of an object.
  template <class T>
  class Range {
   public:
    class Iterator {
     public:
      Iterator(const Document* doc, uint32_t at) : doc_(doc), at_(at) {}
      T operator*() const;
      Iterator& operator++() {
        at_ = doc_->End(std::is_same_v<T, Member> ? at_ + 1 : at_);
        return *this;
      }
      bool operator!=(const Iterator& o) const { return at_ != o.at_; }

     private:
      const Document* doc_;
      uint32_t at_;
    };
    Range(const Document* doc, uint32_t begin, uint32_t end) : doc_(doc), begin_(begin), end_(end) {}
    Iterator begin() const { return {doc_, begin_}; }
    Iterator end() const { return {doc_, end_}; }

   private:
    const Document* doc_;
    uint32_t begin_, end_;
  };

  /// A value inside a Document, valid as long as the Document. A default Node is "absent":
  /// what a lookup of a missing key returns.
  class Node {
   public:
    Node() = default;
    Node(const Document* doc, uint32_t at) : doc_(doc), at_(at) {}
    explicit operator bool() const { return doc_ != nullptr; }

    Kind kind() const { return doc_->entries_[at_].kind; }
    bool IsNull() const { return kind() == Kind::Null; }
    bool IsBool() const { return kind() == Kind::Bool; }
    bool IsNumber() const { return kind() == Kind::Number; }
    bool IsString() const { return kind() == Kind::String; }
    bool IsArray() const { return kind() == Kind::Array; }
    bool IsMap() const { return kind() == Kind::Map; }
    bool AsBool() const { return doc_->entries_[at_].flag; }
    double AsNumber() const { return doc_->entries_[at_].number; }
    std::string_view AsString() const { return doc_->Text(at_); }
    /// Items of an array, members of an object, else 0.
    size_t Size() const { return IsArray() || IsMap() ? doc_->entries_[at_].span.size : 0; }

    /// The first member with this key; absent when there is none or this is no object.
    Node Get(std::string_view key) const;
    Range<Node> Items() const { return {doc_, at_ + 1, IsArray() ? doc_->End(at_) : at_ + 1}; }
    Range<Member> Members() const { return {doc_, at_ + 1, IsMap() ? doc_->End(at_) : at_ + 1}; }

    /// A copy as a reflect::Value, containers with all they hold.
    reflect::Value ToValue() const;
    /// As reflect::Value::Describe: "null", "2.5", "\"fast\"", "an array", "an object".
    std::string Describe() const;

   private:
    const Document* doc_ = nullptr;
    uint32_t at_ = 0;
  };

  /// The document's value; only after Parse succeeded.
  Node Root() const { return {this, 0}; }

 private:
  class Sax;

  struct Entry {
    explicit Entry(Kind k) : kind(k), number(0) {}
    Kind kind;
    bool flag = false;  // a boolean's value
    union {
      double number;
      struct {
        uint32_t offset, size;  // a text in chars_, a string's or a key's
      } text;
      struct {
        uint32_t size, end;  // a container: items or members; one past its last entry
      } span;
    };
  };
  uint32_t End(uint32_t at) const {
    const Entry& e = entries_[at];
    return e.kind == Kind::Array || e.kind == Kind::Map ? e.span.end : at + 1;
  }
  std::string_view Text(uint32_t at) const {
    const Entry& e = entries_[at];
    return {chars_.data() + e.text.offset, e.text.size};
  }

  std::vector<Entry> entries_;
  std::string chars_;
};

struct Document::Member {
  std::string_view key;
  Node value;
};

template <class T>
T Document::Range<T>::Iterator::operator*() const {
  if constexpr (std::is_same_v<T, Member>)
    return {doc_->Text(at_), Node(doc_, at_ + 1)};
  else
    return Node(doc_, at_);
}

}  // namespace bw::scenes::detail
