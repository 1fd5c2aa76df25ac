/*
 * Keeps an owned list of option items that can be rebuilt from text or from another list, and
 * tells one listener about changes. Bulk edits go through Refill, which fills each new item while
 * it is still detached and then hands it to Adopt. Changed is silent while update_depth_ is above
 * zero, so each BeginUpdate needs its EndUpdate.
 */
#include "security/core/utils/collection.h"
#include "runtime/scope_exit.h"

#include "runtime/text/text.h"
#include "security/core/utils/text_utils.h"

namespace xelvantis {

// An item has no collection until Adopt sets one, so setters called while it is being filled
// report nothing.
void TScCollectionItem::Changed() {
  if (collection_) collection_->Changed();
}

void TScCollection::Changed() {
  if (update_depth_ == 0 && OnChanged) OnChanged(*this);
}

void TScCollection::EndUpdate() {
  --update_depth_;
  Changed();
}

TScCollectionItem& TScCollection::Adopt(std::unique_ptr<TScCollectionItem> item) {
  item->collection_ = this;
  TScCollectionItem& added = items_.Add(std::move(item));
  Changed();
  return added;
}

TScCollectionItem& TScCollection::Add() { return Adopt(item_class_()); }

void TScCollection::Delete(int index) {
  items_.Delete(index);
  Changed();
}

void TScCollection::Clear() {
  items_.Clear();
  Changed();
}

// An item joins only once it is filled: a refused name must not leave a default algorithm enabled.
void TScCollection::Refill(int count, const std::function<void(int, TScCollectionItem&)>& fill) {
  BeginUpdate();
  RunThenFinish(
      [&] {
        Clear();
        for (int i = 0; i < count; ++i) {
          auto item = item_class_();
          fill(i, *item);
          Adopt(std::move(item));
        }
      },
      [this] { EndUpdate(); });
}

void TScCollection::Assign(const TScCollection& source) {
  // Refill clears this list first, which would destroy the very items to be copied.
  if (&source == this) return;
  Refill(source.Count(), [&](int i, TScCollectionItem& item) { item.Assign(source.GetItem(i)); });
}

std::string TScCollection::GetAsString() const {
  std::vector<std::string> texts;
  for (const auto& item : items_) texts.push_back(item->GetAsString());
  return Join(texts, ",");
}

void TScCollection::SetAsString(std::string_view text) {
  if (text == GetAsString()) return;
  const std::vector<std::string> parts = SplitToStrings(text, ',', /*trim=*/true);
  Refill(static_cast<int>(parts.size()),
         [&](int i, TScCollectionItem& item) { item.SetAsString(parts[i]); });
}

}  // namespace xelvantis
