/*
 * Guards what enters an owning list of value objects and reports objects of the wrong class.
 * SetItem, Insert, Add and Assign pass items through CheckItemClass, which asks the virtual
 * GetItemClassType, so a derived list narrows what it takes by overriding that method. The
 * static_cast in TScPersistentListOf relies on this check.
 */
#include "security/core/utils/persistent.h"

#include "crypto/error.h"
#include "runtime/errors/class_name.h"

namespace xelvantis {

void TScPersistent::RaiseAssignError(const TScPersistent* source, const TScPersistent& dest) {
  throw EScError(seAssignError, source ? ClassName(typeid(*source)) : "nil",
                 ClassName(typeid(dest)));
}

void TScPersistentObjectList::CheckItemClass(const TScPersistent* item) const {
  // Null goes first, since Includes answers false for it and the error below needs an object for
  // typeid.
  if (!item) throw EScError(seInvalidInputArgs);
  const TScPersistentClass item_class = GetItemClassType();
  if (!item_class.Includes(item)) {
    throw EScError(seInvalidObjectClass, ClassName(item_class.Type), ClassName(typeid(*item)));
  }
}

void TScPersistentObjectList::Assign(const TScPersistentObjectList* source) {
  if (!source) throw EScError(seInvalidInputArgs);
  if (source == this) return;
  // Clones gather in a separate list, so a failed clone or a refused class leaves the current
  // items untouched.
  TCRObjectList<TScPersistent> clones;
  for (const auto& item : source->items_) CheckItemClass(&clones.Add(item->Clone()));
  items_ = std::move(clones);
}

void TScPersistentObjectList::SetItem(int index, std::unique_ptr<TScPersistent> item) {
  CheckItemClass(item.get());
  items_.Delete(index);
  items_.Insert(index, std::move(item));
}

int TScPersistentObjectList::Add(std::unique_ptr<TScPersistent> item) {
  Insert(GetCount(), std::move(item));
  return GetCount() - 1;
}

void TScPersistentObjectList::Insert(int index, std::unique_ptr<TScPersistent> item) {
  CheckItemClass(item.get());
  items_.Insert(index, std::move(item));
}

int TScPersistentObjectList::Remove(const TScPersistent* item) {
  const int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

}  // namespace xelvantis
