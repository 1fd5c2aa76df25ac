#pragma once

#include "runtime/text/bytes.h"
#include "runtime/time/date_time.h"
#include "security/web/json/tree/value.h"

namespace xelvantis {

// The null value, and the base of the other kinds that have no payload.
class TCRJSONNull : public TCRJSONValue {
 public:
  explicit TCRJSONNull(TCRJSONValue* parent = nullptr) : TCRJSONValue(jtNull, parent) {}

  void* GetValuePtr() override { return nullptr; }

 protected:
  using TCRJSONValue::TCRJSONValue;

  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* /*owner*/) const override {
    return std::make_unique<TCRJSONNull>(parent);
  }
  void AssignPayload(const TCRJSONValue& source) override { source.As<TCRJSONNull>(); }
};

// What undefined, min key and max key have in common.
template <class Node, TCRJSONTag kTag, int32_t kSize>
class TCRJSONMarker : public TCRJSONNull {
 public:
  explicit TCRJSONMarker(TCRJSONValue* parent = nullptr) : TCRJSONNull(kTag, parent, kSize) {}

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* /*owner*/) const override {
    return std::make_unique<Node>(parent);
  }
  void AssignPayload(const TCRJSONValue& source) override { source.As<Node>(); }
};

class TCRJSONUndefined : public TCRJSONMarker<TCRJSONUndefined, jtUndefined, 4> {
 public:
  using TCRJSONMarker::TCRJSONMarker;
};

class TCRJSONMinKey : public TCRJSONMarker<TCRJSONMinKey, jtMinKey, 1> {
 public:
  using TCRJSONMarker::TCRJSONMarker;
};

class TCRJSONMaxKey : public TCRJSONMarker<TCRJSONMaxKey, jtMaxKey, 1> {
 public:
  using TCRJSONMarker::TCRJSONMarker;
};

// A node that holds one plain value.
template <class Node, TCRJSONTag kTag, class T, int32_t kSize = sizeof(T)>
class TCRJSONScalar : public TCRJSONValue {
 public:
  explicit TCRJSONScalar(TCRJSONValue* parent = nullptr, T value = {})
      : TCRJSONValue(kTag, parent, kSize), Value(value) {}

  void* GetValuePtr() override { return &Value; }

  T Value;

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* /*owner*/) const override {
    return std::make_unique<Node>(parent, Value);
  }
  void AssignPayload(const TCRJSONValue& source) override { Value = source.As<Node>().Value; }
};

class TCRJSONBoolean : public TCRJSONScalar<TCRJSONBoolean, jtBoolean, bool> {
 public:
  using TCRJSONScalar::TCRJSONScalar;
};

class TCRJSONInt32 : public TCRJSONScalar<TCRJSONInt32, jtInt32, int32_t> {
 public:
  using TCRJSONScalar::TCRJSONScalar;
};

class TCRJSONInt64 : public TCRJSONScalar<TCRJSONInt64, jtInt64, int64_t> {
 public:
  using TCRJSONScalar::TCRJSONScalar;
};

class TCRJSONDateTime : public TCRJSONScalar<TCRJSONDateTime, jtDateTime, TDateTime> {
 public:
  using TCRJSONScalar::TCRJSONScalar;
};

class TCRJSONDouble : public TCRJSONScalar<TCRJSONDouble, jtDouble, double, 0> {
 public:
  using TCRJSONScalar::TCRJSONScalar;
};

class TCRJSONObjectId : public TCRJSONScalar<TCRJSONObjectId, jtObjectId, TJSONOid, 0> {
 public:
  using TCRJSONScalar::TCRJSONScalar;

  const TJSONOid& GetOid() const { return Value; }
  void SetOid(const TJSONOid& oid) {
    Value = oid;
    SetSize(sizeof(TJSONOid));
  }
};

// The payload of a binary value. Its size is the length of its bytes.
class TCRJSONBytes : public TCRJSONValue {
 public:
  explicit TCRJSONBytes(TCRJSONValue* parent = nullptr, TBytes bytes = {})
      : TCRJSONValue(jtBytes, parent) {
    SetBytes(std::move(bytes));
  }

  const TBytes& GetBytes() const { return bytes_; }
  void SetBytes(TBytes bytes) {
    bytes_ = std::move(bytes);
    TCRJSONValue::SetSize(static_cast<int32_t>(bytes_.size()));
  }

  void SetSize(int32_t size) override {
    Require(size >= 0);
    bytes_.resize(size);
    TCRJSONValue::SetSize(size);
  }
  void* GetValuePtr() override { return bytes_.empty() ? nullptr : bytes_.data(); }

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* /*owner*/) const override {
    return std::make_unique<TCRJSONBytes>(parent, bytes_);
  }
  void AssignPayload(const TCRJSONValue& source) override {
    bytes_ = source.As<TCRJSONBytes>().bytes_;
  }

 private:
  TBytes bytes_;
};

}  // namespace xelvantis
