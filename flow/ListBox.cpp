#include "flow/ListBox.h"

#include "flow/LevelSelection.h"
#include "flow/ListBank.h"
#include "platform/core/text.h"
#include "platform/log/log.h"

namespace bw::game {

void ListBox::Describe(reflect::ClassBuilder<ListBox>& c) {
  c.Field("listBoxID", &ListBox::listBoxID)
      .Field("content", &ListBox::content)
      .Field("lastListBox", &ListBox::lastListBox)
      .Field("nextListBox", &ListBox::nextListBox)
      .Field("levelSelection", &ListBox::levelSelection)
      .Handler("updateToNextContent", &ListBox::updateToNextContent)
      .Handler("updateToLastContent", &ListBox::updateToLastContent);
}
BW_REGISTER(ListBox)

namespace {
int Length() {
  const ListBank* bank = ListBank::Instance.Get();
  return bank ? bank->getListLength() : 0;
}
}  // namespace

ListBox* ListBox::Neighbour(bool last) const {
  if (ListBox* b = (last ? lastListBox : nextListBox).Get()) return b;
  auto* ring = GetComponent<ui::CircularListBox>();
  ui::CircularListBox* n = ring ? (last ? ring->previous : ring->next).Get() : nullptr;
  return n ? n->GetComponent<ListBox>() : nullptr;
}

void ListBox::Start() {
  const auto* ring = GetComponent<ui::CircularListBox>();
  const Object* parent = GetObject().parent();
  const auto* list = parent ? parent->GetComponent<ui::CircularList>() : nullptr;
  const int length = Length();
  // The carousel's rule counts boxes before the centre from its last entry: take the same
  // distance from the centre in the bank, which may hold another number of entries.
  int offset = ring ? ring->entry : 0;
  if (list && offset > list->entryCount / 2) offset -= list->entryCount;
  _contentID = length > 0 ? ((offset % length) + length) % length : 0;
  if (ui::Text* label = content.Get())
    if (const ListBank* bank = ListBank::Instance.Get()) label->text = bank->getListContent(_contentID);
  // The panel starts before the carousel has placed its boxes: the boxes bring it up to date.
  if (LevelSelection* panel = Panel()) panel->ShowCentredLevel();
}

LevelSelection* ListBox::Panel() const {
  if (LevelSelection* panel = levelSelection.Get()) return panel;
  return GetWorld().FindObjectOfType<LevelSelection>();
}

void ListBox::updateToNextContent() {
  const ListBox* last = Neighbour(true);
  Take((last ? last->_contentID : _contentID) + 1);
}

void ListBox::updateToLastContent() {
  const ListBox* next = Neighbour(false);
  Take((next ? next->_contentID : _contentID) - 1);
}

void ListBox::Take(int contentId) {
  const ListBank* bank = ListBank::Instance.Get();
  const int length = Length();
  if (length == 0) {
    log::Line("ListBox '" + GetObject().Path() + "': no ListBank entries to show");
    return;
  }
  // Wraps by the bank's real length, whatever number of boxes or entries the scene has.
  _contentID = ((contentId % length) + length) % length;
  if (ui::Text* label = content.Get()) label->text = bank->getListContent(_contentID);
  if (LevelSelection* panel = Panel()) panel->ShowCentredLevel();
  log::Line("Content Id: " + text::Str(_contentID));
}

}  // namespace bw::game
