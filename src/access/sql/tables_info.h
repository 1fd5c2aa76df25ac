#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/class_ref.h"

namespace xelvantis {

class TCRTablesInfo;

// One table of a query. Names are kept as they would be written in SQL.
class TCRTableInfo {
 public:
  explicit TCRTableInfo(TCRTablesInfo* owner = nullptr) : owner_(owner) {}
  virtual ~TCRTableInfo() = default;

  TCRTablesInfo* Owner() const { return owner_; }
  // The position in the owner's list; -1 until added.
  int Index() const { return index_; }

  virtual const std::string& GetTableName() const { return table_name_; }
  void SetTableName(std::string value);
  const std::string& TableAlias() const { return table_alias_; }
  void SetTableAlias(std::string value);

 private:
  friend class TCRTablesInfo;

  TCRTablesInfo* owner_;
  int index_ = -1;
  std::string table_name_;
  std::string table_alias_;
};

using TCRTableInfoClass = TClassRef<TCRTableInfo, TCRTablesInfo*>;

// The tables of a query, found by name or alias. Items keep their addresses until `Clear`.
class TCRTablesInfo {
 public:
  explicit TCRTablesInfo(TCRTableInfoClass item_class = ClassOf<TCRTableInfo>)
      : item_class_(item_class) {}
  TCRTablesInfo(const TCRTablesInfo&) = delete;
  TCRTablesInfo& operator=(const TCRTablesInfo&) = delete;

  TCRTableInfo& Add();
  // Adds an item that TakeItems of this list gave.
  TCRTableInfo& Add(std::unique_ptr<TCRTableInfo> item);
  void Clear();
  // Empties the list as Clear does, moving its items into `items`; the two trade storage.
  void TakeItems(std::vector<std::unique_ptr<TCRTableInfo>>& items);
  int Count() const { return static_cast<int>(items_.size()); }
  TCRTableInfo& GetItem(int index) const;
  // Does nothing for an index outside the list.
  void SetItem(int index, std::unique_ptr<TCRTableInfo> item);

  // Lookups give the first match, and -1 or null when there is none.
  int IndexOf(const TCRTableInfo* item) const;
  int IndexByName(std::string_view name) const;
  int IndexByAlias(std::string_view alias) const;
  TCRTableInfo* FindByName(std::string_view name) const;
  // Unless `require_alias`, a table without an alias matches any alias.
  TCRTableInfo* FindByNameAndAlias(std::string_view name, std::string_view alias,
                                   bool require_alias) const;

  // Puts off re-indexing during a series of changes. Calls nest.
  void BeginUpdate() { ++update_count_; }
  void EndUpdate();

  // Counts the items that came, went or were renamed.
  uint64_t Changes() const { return changes_; }

  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool value);

 private:
  friend class TCRTableInfo;
  using TKey = std::string TCRTableInfo::*;

  // The positions of the items in the order of a key, sorted when a lookup first needs them.
  struct TIndex {
    std::vector<int> Sorted;
    bool Current = false;
  };

  int Compare(std::string_view a, std::string_view b) const;
  int Search(TIndex& index, TKey key, std::string_view text) const;
  std::vector<int> SortedBy(TKey key) const;
  void Changed();
  void Reindex();

  TCRTableInfoClass item_class_;
  std::vector<std::unique_ptr<TCRTableInfo>> items_;
  mutable TIndex name_index_;
  mutable TIndex alias_index_;
  int update_count_ = 0;
  uint64_t changes_ = 0;
  bool case_sensitive_ = false;
};

// One item of a select list: a column with its qualifier, or an expression.
struct TCRColumnInfo {
  std::string Table;
  std::string Name;
  int TableIndex = -1;
  std::string Expr;
  std::string Alias;
};

using TCRColumnsInfo = std::vector<TCRColumnInfo>;

}  // namespace xelvantis
