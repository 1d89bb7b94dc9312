/*
 * Holds the carousel's level numbers and publishes the scene's bank through a static reference
 * that ListBox and LevelSelection read.
 */
#include "flow/ListBank.h"

#include "platform/core/text.h"

namespace bw::game {

void ListBank::Describe(reflect::ClassBuilder<ListBank>& c) { c.Field("contents", &ListBank::contents); }
BW_REGISTER(ListBank)

Ref<ListBank> ListBank::Instance;

void ListBank::Awake() { Instance = this; }

int ListBank::LevelAt(int index) const {
  // 0 lies below the first playable level, so an index outside the list reads as locked.
  return index >= 0 && index < getListLength() ? contents[static_cast<size_t>(index)] : 0;
}

std::string ListBank::getListContent(int index) const {
  return index >= 0 && index < getListLength() ? text::Str(contents[static_cast<size_t>(index)])
                                               : std::string();
}

}  // namespace bw::game
