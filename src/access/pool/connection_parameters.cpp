/*
 * Implements the key that decides which requests can share a pool. The same fields are copied by
 * `Assign` and compared by `Equals`, so a new setting has to be added to both. Option sets may be
 * absent, and they are edited through pointers into the key itself.
 */
#include "access/pool/connection_parameters.h"

#include "access/prop_codes.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

template <class TOptions>
bool SameOptions(const std::optional<TOptions>& a, const std::optional<TOptions>& b) {
  // Two absent sets are equal, but an absent set differs from a present one, even if that one
  // holds only defaults.
  return a && b ? a->Equals(&*b) : a.has_value() == b.has_value();
}

template <class TOptions>
TOptions* AddressOrNull(std::optional<TOptions>& options) {
  // The pointer is valid only while the key lives and the option set stays in place.
  return options ? &*options : nullptr;
}

}  // namespace

std::unique_ptr<TCRConnectionParameters> TCRConnectionParameters::Clone() const {
  // Unlike `Assign`, this also copies `Pool` and `PoolVersion`. A subclass that did not override
  // it would be cut down to this base.
  return std::make_unique<TCRConnectionParameters>(*this);
}

void TCRConnectionParameters::Assign(const TCRConnectionParameters& source) {
  SSLOptions = source.SSLOptions;
  HttpOptions = source.HttpOptions;
  ProxyOptions = source.ProxyOptions;
  PoolId = source.PoolId;
  ConnectionString = source.ConnectionString;
  MinPoolSize = source.MinPoolSize;
  MaxPoolSize = source.MaxPoolSize;
  Username = source.Username;
  Server = source.Server;
  Password = source.Password;
  ConnectionLifeTime = source.ConnectionLifeTime;
  Validate = source.Validate;
  IOHandler = source.IOHandler;
}

bool TCRConnectionParameters::Equals(const TCRConnectionParameters* other) const {
  // The plain values are compared first, so most unequal keys never reach the longer comparisons.
  // `Pool` and `PoolVersion` take no part, because they record an earlier answer and not what is
  // asked for.
  return other && PoolId == other->PoolId && MinPoolSize == other->MinPoolSize &&
         MaxPoolSize == other->MaxPoolSize && ConnectionLifeTime == other->ConnectionLifeTime &&
         Validate == other->Validate && IOHandler == other->IOHandler &&
         ConstantTimeEquals(AsBytes(ConnectionString), AsBytes(other->ConnectionString)) &&
         ConstantTimeEquals(AsBytes(Password), AsBytes(other->Password)) &&
         SameText(Username, other->Username) && SameText(Server, other->Server) &&
         SameOptions(SSLOptions, other->SSLOptions) &&
         SameOptions(HttpOptions, other->HttpOptions) &&
         SameOptions(ProxyOptions, other->ProxyOptions);
}

void TCRConnectionParameters::CreateOptions() {
  if (!SSLOptions) SSLOptions.emplace();
  if (!HttpOptions) HttpOptions.emplace();
  if (!ProxyOptions) ProxyOptions.emplace();
}

void TCRConnectionParameters::SetProp(int prop, const Variant& value) {
  // The temporary writes through its pointers into this key, so the change lasts.
  if (!OptionProps().Set(prop, value)) RaiseInvalidProp("TCRConnectionParameters.SetProp", prop);
}

TOptionProps TCRConnectionParameters::OptionProps() {
  return {AddressOrNull(HttpOptions), AddressOrNull(ProxyOptions), AddressOrNull(SSLOptions)};
}

std::string TCRConnectionParameters::ConnectionInfoToString() const {
  // Leaves out `ConnectionString` as well as `Password`. Each field ends in a carriage return, so
  // `AsString` can simply join the two texts.
  return Format("Username=%s\rServer=%s\r", Username, Server);
}

std::string TCRConnectionParameters::PoolInfoToString() const {
  return Format("PoolId=%d\rMinPoolSize=%d\rMaxPoolSize=%d\rConnectionLifeTime=%d\rValidate=%s\r",
                PoolId, MinPoolSize, MaxPoolSize, ConnectionLifeTime, Validate ? "True" : "False");
}

}  // namespace xelvantis
