// XML documents over pugixml.
#include "platform/net/xml.h"

#include <pugixml.hpp>

namespace bw::net {

struct XmlDocumentImpl {
  pugi::xml_document doc;
};

namespace {
// Rebuilds pugixml's handle from the raw pointer an XmlNode keeps. The pointer refers into the
// document's own tree, so an XmlNode is usable only while its XmlDocument lives.
pugi::xml_node Node(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }
}  // namespace

std::string XmlNode::name() const { return Node(node_).name(); }

std::optional<std::string> XmlNode::Attribute(std::string_view attribute) const {
  // pugixml wants a terminated string, which a string_view does not promise, hence the temporary
  // copy.
  const pugi::xml_attribute a = Node(node_).attribute(std::string(attribute).c_str());
  // Tells a missing attribute from an empty one, which yields an empty string.
  if (!a) return std::nullopt;
  return std::string(a.value());
}

std::optional<XmlNode> XmlNode::Child(std::string_view element) const {
  const pugi::xml_node c = Node(node_).child(std::string(element).c_str());
  if (!c) return std::nullopt;
  return XmlNode(c.internal_object());
}

std::string XmlNode::InnerText() const {
  // Walked without recursion: a hostile document may nest tens of thousands deep.
  std::string out;
  // Visits the subtree in document order: down to a first child, else on to the next sibling, else
  // up until an ancestor has one. Text x, a child holding y, then text z give "xyz".
  const pugi::xml_node top = Node(node_);
  pugi::xml_node n = top.first_child();
  while (n) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != top && !n.next_sibling()) n = n.parent();
    // Climbing back to top ends the walk; going on would collect text from top's own siblings.
    if (!n || n == top) break;
    n = n.next_sibling();
  }
  return out;
}

std::optional<std::string> XmlNode::ChildText(std::string_view element) const {
  auto c = Child(element);
  if (!c) return std::nullopt;
  return c->InnerText();
}

// The tree sits on the heap behind impl_, so moving an XmlDocument leaves it in place and existing
// XmlNodes stay valid.
XmlDocument::XmlDocument() : impl_(std::make_unique<XmlDocumentImpl>()) {}
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

std::optional<XmlDocument> XmlDocument::Parse(std::string_view text, std::string& error) {
  XmlDocument d;
  // pugixml skips a DOCTYPE and expands no entity but the predefined ones.
  const pugi::xml_parse_result r = d.impl_->doc.load_buffer(text.data(), text.size());
  if (!r) {
    error = std::string(r.description()) + " at byte " + std::to_string(r.offset);
    return std::nullopt;
  }
  if (!d.impl_->doc.document_element()) {
    error = "no root element";
    return std::nullopt;
  }
  return d;
}

std::vector<XmlNode> XmlDocument::Select(std::string_view path) const {
  std::vector<XmlNode> out;
  try {
    // A path may also match attributes; those have no node and are left out.
    for (const pugi::xpath_node& x : impl_->doc.select_nodes(std::string(path).c_str()))
      if (x.node()) out.push_back(XmlNode(x.node().internal_object()));
  } catch (const pugi::xpath_exception&) {
    // Our paths are constants; a bad one selects nothing.
  }
  return out;
}

}  // namespace bw::net
