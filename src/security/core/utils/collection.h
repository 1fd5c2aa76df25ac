#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/base/lists/object_list.h"

namespace xelvantis {

class TScCollection;

// An entry of an option list, which has a text form.
class TScCollectionItem {
 public:
  TScCollectionItem() = default;
  TScCollectionItem(const TScCollectionItem&) = delete;
  TScCollectionItem& operator=(const TScCollectionItem&) = delete;
  virtual ~TScCollectionItem() = default;

  virtual std::string GetAsString() const { return {}; }
  virtual void SetAsString(std::string_view) {}

  // Copies through the text form unless overridden.
  virtual void Assign(const TScCollectionItem& source) { SetAsString(source.GetAsString()); }

 protected:
  // For setters: reports a change to the collection.
  void Changed();

 private:
  friend class TScCollection;

  TScCollection* collection_ = nullptr;
};

// Stands for an item class: `CollectionItemClassOf<TMyItem>`.
using TScCollectionItemClass = std::unique_ptr<TScCollectionItem> (*)();

template <class Item>
std::unique_ptr<TScCollectionItem> CollectionItemClassOf() {
  return std::make_unique<Item>();
}

// An option list that owns items of one class and can be edited as comma-separated text.
class TScCollection {
 public:
  explicit TScCollection(TScCollectionItemClass item_class) : item_class_(item_class) {}
  TScCollection(const TScCollection&) = delete;
  TScCollection& operator=(const TScCollection&) = delete;
  virtual ~TScCollection() = default;

  // Called after each change; between BeginUpdate and the outermost EndUpdate, once at the end.
  std::function<void(TScCollection& sender)> OnChanged;
  void BeginUpdate() { ++update_depth_; }
  void EndUpdate();

  int Count() const { return items_.Count(); }
  TScCollectionItem& GetItem(int index) const { return items_[index]; }
  TScCollectionItem& Add();
  void Delete(int index);
  void Clear();
  void Assign(const TScCollection& source);

  std::string GetAsString() const;

  // Makes an item of each trimmed, non-empty part. When an item refuses its text, those before it
  // stay and its exception passes on. The current text changes nothing.
  void SetAsString(std::string_view text);

 private:
  friend class TScCollectionItem;

  void Changed();
  void Refill(int count, const std::function<void(int, TScCollectionItem&)>& fill);
  TScCollectionItem& Adopt(std::unique_ptr<TScCollectionItem> item);

  TScCollectionItemClass item_class_;
  TCRObjectList<TScCollectionItem> items_;
  int update_depth_ = 0;
};

// The collection whose items are of class `Item`.
template <class Item>
class TScCollectionOf : public TScCollection {
 public:
  TScCollectionOf() : TScCollection(CollectionItemClassOf<Item>) {}

  Item& Add() { return static_cast<Item&>(TScCollection::Add()); }
  Item& operator[](int index) const { return static_cast<Item&>(GetItem(index)); }
};

}  // namespace xelvantis
