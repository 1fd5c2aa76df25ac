#include "binding/client/exchange/sqlda.h"

#include <algorithm>

#include "binding/client/exchange/client_text.h"
#include "runtime/errors/exception.h"

namespace xelvantis {

template <size_t kCapacity>
std::string TSQLVARAccessor::Decode(const TSQLVARName<kCapacity>& name) const {
  const auto length = static_cast<size_t>(std::clamp<int>(name.length, 0, kCapacity));
  const std::string_view bytes(name.text, length);
  return names_codec_ ? names_codec_->DecodeOrKeep(bytes) : ClientBytesToString(bytes, utf8_names_);
}

std::string_view TSQLVARAccessor::NameBytes() const {
  const auto names = [](const auto& entry) {
    const auto* begin = reinterpret_cast<const char*>(&entry.sqlname);
    return std::string_view(begin, reinterpret_cast<const char*>(&entry.aliasname + 1) - begin);
  };
  return second_layout_ ? names(V2()) : names(V1());
}

std::string TSQLVARAccessor::SqlName() const {
  return second_layout_ ? Decode(V2().sqlname) : Decode(V1().sqlname);
}

std::string TSQLVARAccessor::RelName() const {
  return second_layout_ ? Decode(V2().relname) : Decode(V1().relname);
}

std::string TSQLVARAccessor::OwnName() const {
  return second_layout_ ? Decode(V2().ownname) : Decode(V1().ownname);
}

std::string TSQLVARAccessor::AliasName() const {
  return second_layout_ ? Decode(V2().aliasname) : Decode(V1().aliasname);
}

void TSQLDA::SetFormat(bool second_layout, bool utf8_names, const TCharsetCodec* names_codec) {
  if (second_layout == second_layout_ && utf8_names == utf8_names_ && names_codec == names_codec_) {
    return;
  }
  FreeSQLDA();
  second_layout_ = second_layout;
  utf8_names_ = utf8_names;
  names_codec_ = names_codec;
}

void TSQLDA::AllocSQLDA(int count) {
  if (count < 0 || (Area() && count == Count())) return;
  Require(count <= INT16_MAX, "Too many parameters or columns");
  const size_t words = XSQLVAROffset(count, second_layout_) / sizeof(uint64_t);
  // What can fail comes first: a failed allocation leaves the area as it was, and the next call
  // of the same count does not take a half-made one for done. The entries move before the
  // storage that they point into, and are made anew after it.
  vars_.reserve(count);
  storage_.reserve(words);
  storage_.assign(words, 0);
  MakeVars(count);
  Area()->version = second_layout_ ? 2 : 1;
  Area()->sqln = Area()->sqld = static_cast<int16_t>(count);
}

bool TSQLDA::Assign(const TSQLDA& source) {
  const uint64_t* const old_storage = storage_.data();
  const bool same_format = second_layout_ == source.second_layout_ &&
                           utf8_names_ == source.utf8_names_ && names_codec_ == source.names_codec_;
  // As in AllocSQLDA, a failed allocation changes nothing: a copy of other storage is made whole
  // before it replaces this one.
  vars_.reserve(source.Count());
  // Usually the area of the same statement again, whose size it has: copied in place.
  if (storage_.size() == source.storage_.size()) [[likely]] {
    std::copy(source.storage_.begin(), source.storage_.end(), storage_.begin());
  } else {
    storage_ = source.storage_;
  }
  second_layout_ = source.second_layout_;
  utf8_names_ = source.utf8_names_;
  names_codec_ = source.names_codec_;
  // Entries of the same format in the same place are already right.
  const bool stayed = same_format && storage_.data() == old_storage && Count() == source.Count();
  if (!stayed) MakeVars(source.Count());
  try {
    for (int i = 0; i < Count(); ++i) {
      const std::string& alias = source.Vars(i).RelAlias;
      if (!alias.empty() || !vars_[i].RelAlias.empty()) vars_[i].RelAlias = alias;
    }
  } catch (...) {
    // No alias of the statement before stays beside those of this one.
    for (TSQLVARAccessor& entry : vars_) entry.RelAlias.clear();
    throw;
  }
  return stayed;
}

void TSQLDA::MakeVars(int count) {
  vars_.clear();
  for (int i = 0; i < count; ++i) {
    vars_.emplace_back(&storage_[XSQLVAROffset(i, second_layout_) / sizeof(uint64_t)],
                       second_layout_, utf8_names_, names_codec_);
  }
}

void TSQLDA::FreeSQLDA() {
  vars_.clear();
  storage_.clear();
}

void TSQLDA::Shrink(int count) {
  if (count < Count()) vars_.erase(vars_.begin() + std::max(count, 0), vars_.end());
  Area()->sqln = Area()->sqld = static_cast<int16_t>(Count());
}

}  // namespace xelvantis
