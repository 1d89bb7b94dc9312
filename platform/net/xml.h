#pragma once
// XML documents with path selection, over pugixml (which stays out of this header). A document
// is parsed in one piece from text; element and attribute names are case-sensitive. No DTD is
// processed and no entity but the five predefined ones and character references is expanded,
// so a document cannot pull in files or grow itself.
//
//   std::string error;
//   auto doc = bw::net::XmlDocument::Parse(text, error);
//   if (doc) for (const auto& game : doc->Select("games/game")) use(game.Attribute("id"),
//   game.ChildText("Link"));
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw::net {

class XmlDocument;

/// An element of a document; valid while its document lives.
class XmlNode {
 public:
  std::string name() const;
  /// The attribute's value, or nullopt when the element has none of that name.
  std::optional<std::string> Attribute(std::string_view attribute) const;
  /// The first child element of that name.
  std::optional<XmlNode> Child(std::string_view element) const;
  /// The concatenated text of every text and CDATA node below this element, in document order.
  std::string InnerText() const;
  /// InnerText() of the first child element of that name, or nullopt when there is none.
  std::optional<std::string> ChildText(std::string_view element) const;

 private:
  friend class XmlDocument;
  explicit XmlNode(void* node) : node_(node) {}
  void* node_;  // pugi::xml_node_struct
};

class XmlDocument {
 public:
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  ~XmlDocument();

  /// The document, or nullopt when `text` is not well-formed XML, with the reason and the
  /// byte offset in `error`.
  static std::optional<XmlDocument> Parse(std::string_view text, std::string& error);

  /// The elements a relative path of element names ("games/game") selects, in document order:
  /// the root element must carry the first name, each further step its children of that name.
  std::vector<XmlNode> Select(std::string_view path) const;

 private:
  XmlDocument();
  std::unique_ptr<struct XmlDocumentImpl> impl_;
};

}  // namespace bw::net
