#include "binding/array/array_link.h"

#include <cstdlib>

#include "binding/connection/gds_connection.h"

namespace xelvantis {
namespace {

// The arguments that every array function of the client library takes.
class TArrayCall {
 public:
  explicit TArrayCall(const TArrayLink& link)
      : connection_(link.Connection),
        utf8_(link.Connection != nullptr && link.Connection->UseUnicode()),
        gds_(link.Connection != nullptr ? link.Connection->GDS() : GDSList().GetGDS({})),
        database_(link.DatabaseHandle()),
        transaction_(link.TransactionHandle()),
        accessor_(gds_.ClientVersion().HasSecondLayout() ? adGDS7 : adGDS) {}

  TArrayDesc Lookup(const std::string& table_name, const std::string& column_name) {
    Check(gds_.isc_array_lookup_bounds(status_.data(), &database_, &transaction_,
                                       table_name.c_str(), column_name.c_str(), accessor_.Block()));
    return accessor_.Read();
  }

  void Move(auto TGDSEntryPoints::*function, ISC_QUAD& id, const TArrayDesc& slice,
            TByteSpan elements) {
    accessor_.Write(slice);
    auto length = static_cast<ISC_LONG>(elements.size());
    Check((gds_.*function)(status_.data(), &database_, &transaction_, &id, accessor_.Block(),
                           elements.data(), &length));
  }

 private:
  void Check(ISC_STATUS result) const {
    if (result == 0) return;
    const EXVCError error = gds_.GetErrorText(status_.data(), utf8_);
    if (!connection_) throw error;
    connection_->NoteError(error);
    throw connection_->ErrorAsTold(error);
  }

  TGDSConnection* connection_;
  bool utf8_;
  TGDS& gds_;
  TClientHandle database_;
  TClientHandle transaction_;
  TDescAccessor accessor_;
  TStatusVector status_{};
};

}  // namespace

TClientHandle TArrayLink::DatabaseHandle() const {
  return Connection != nullptr ? Connection->GetDatabaseHandle() : BareDatabase;
}

TClientHandle TArrayLink::TransactionHandle() const {
  return Transaction != nullptr ? *Transaction->TransactionHandle() : BareTransaction;
}

TArrayDesc TArrayLink::Lookup(const std::string& table_name, const std::string& column_name) const {
  TArrayDesc desc = TArrayCall(*this).Lookup(table_name, column_name);
  desc.Normalize();
  desc.Scale = static_cast<int8_t>(std::abs(desc.Scale));
  return desc;
}

TBytes TArrayLink::GetSlice(ISC_QUAD id, const TArrayDesc& slice) const {
  TBytes elements(slice.SliceSize());
  if (id != ISC_QUAD{}) TArrayCall(*this).Move(&TGDS::isc_array_get_slice, id, slice, elements);
  return elements;
}

ISC_QUAD TArrayLink::PutSlice(ISC_QUAD id, const TArrayDesc& slice, TBytes elements) const {
  TArrayCall(*this).Move(&TGDS::isc_array_put_slice, id, slice, elements);
  return id;
}

}  // namespace xelvantis
