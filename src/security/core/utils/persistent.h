#pragma once

#include <memory>
#include <typeinfo>

#include "foundation/base/lists/object_list.h"

namespace xelvantis {

// A value object that can be copied through its base.
class TScPersistent {
 public:
  virtual ~TScPersistent() = default;

  virtual std::unique_ptr<TScPersistent> Clone() const = 0;
  virtual void Assign(const TScPersistent* source) = 0;

  // For an Assign that cannot copy `source`: throws EScError seAssignError with both class names.
  [[noreturn]] static void RaiseAssignError(const TScPersistent* source, const TScPersistent& dest);
};

// A class of value objects, together with those derived from it.
struct TScPersistentClass {
  template <class T>
  static TScPersistentClass Of() {
    return {typeid(T),
            [](const TScPersistent* object) { return dynamic_cast<const T*>(object) != nullptr; }};
  }

  const std::type_info& Type;
  bool (*Includes)(const TScPersistent* object);
};

// Owns value objects of one class. An item of another class throws EScError seInvalidObjectClass, a
// null one seInvalidInputArgs, and an index outside the list EListError.
class TScPersistentObjectList {
 public:
  virtual ~TScPersistentObjectList() = default;

  virtual TScPersistentClass GetItemClassType() const {
    return TScPersistentClass::Of<TScPersistent>();
  }
  void CheckItemClass(const TScPersistent* item) const;

  // Replaces the items with clones of those of `source`.
  virtual void Assign(const TScPersistentObjectList* source);

  int GetCount() const { return items_.Count(); }
  TScPersistent& GetItem(int index) const { return items_[index]; }
  void SetItem(int index, std::unique_ptr<TScPersistent> item);

  // These three return the item's index; the last two -1 when it is not in the list.
  int Add(std::unique_ptr<TScPersistent> item);
  int IndexOf(const TScPersistent* item) const { return items_.IndexOf(item); }
  int Remove(const TScPersistent* item);

  void Insert(int index, std::unique_ptr<TScPersistent> item);
  void Delete(int index) { items_.Delete(index); }
  void Clear() { items_.Clear(); }

 private:
  TCRObjectList<TScPersistent> items_;
};

// The list whose items are of class `Item`.
template <class Item>
class TScPersistentListOf : public TScPersistentObjectList {
 public:
  TScPersistentClass GetItemClassType() const override { return TScPersistentClass::Of<Item>(); }
  Item& operator[](int index) const { return static_cast<Item&>(GetItem(index)); }
};

}  // namespace xelvantis
