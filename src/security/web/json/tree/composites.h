/*
 * Builds tree nodes for code, code with scope, regex, timestamp, binary data and database pointers
 * out of smaller nodes that they own. A node starts with no parts; a setter passes the new part
 * through Adopt with this node as the adopter and keeps the result in a unique_ptr. Getters lend a
 * raw pointer and leave ownership with the node. SubValues lists the parts under fixed labels in a
 * fixed order, so whatever walks the tree can treat these kinds alike.
 */
#pragma once

#include "security/web/json/tree/containers.h"
#include "security/web/json/tree/scalars.h"

// The BSON kinds that consist of fixed parts. A part is null until it is set, and copying or
// writing a node that lacks one throws JSONException.
namespace xelvantis {

class TCRJSONJavaCode : public TCRJSONValue {
 public:
  explicit TCRJSONJavaCode(TCRJSONValue* parent = nullptr) : TCRJSONValue(jtJavaCode, parent) {}

  TCRJSONString* Code() const { return code_.get(); }
  // The assignment destroys the part held before, so a pointer that Code returned earlier must not
  // be used after this call. The other setters here work the same way.
  void SetCode(TCRJSONStringPtr code) { code_ = Adopt(std::move(code)); }

 protected:
  using TCRJSONValue::TCRJSONValue;

  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  // A part that is not set is still listed, with a null pointer, so a reader of the list has to
  // check for null.
  std::vector<TSubValue> SubValues() const override { return {{"code", Code()}}; }

 private:
  TCRJSONStringPtr code_;
};

class TCRJSONJavaScopeCode : public TCRJSONJavaCode {
 public:
  // Goes through the constructor that TCRJSONJavaCode inherits from TCRJSONValue, because the one
  // TCRJSONJavaCode declares itself fixes the type to jtJavaCode.
  explicit TCRJSONJavaScopeCode(TCRJSONValue* parent = nullptr)
      : TCRJSONJavaCode(jtJavaScopeCode, parent) {}

  TCRJSONObject* Scope() const { return scope_.get(); }
  void SetScope(std::unique_ptr<TCRJSONObject> scope) { scope_ = Adopt(std::move(scope)); }

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  // Replaces the list of the base class and does not extend it, so the code has to be named again
  // here. A part added to the base must be added here too.
  std::vector<TSubValue> SubValues() const override {
    return {{"code", Code()}, {"scope", Scope()}};
  }

 private:
  std::unique_ptr<TCRJSONObject> scope_;
};

class TCRJSONRegex : public TJSONSourceRange {
 public:
  explicit TCRJSONRegex(TCRJSONValue* parent = nullptr) : TJSONSourceRange(jtRegex, parent) {}

  TCRJSONString* Pattern() const { return pattern_.get(); }
  void SetPattern(TCRJSONStringPtr pattern) { pattern_ = Adopt(std::move(pattern)); }
  TCRJSONString* Options() const { return options_.get(); }
  void SetOptions(TCRJSONStringPtr options) { options_ = Adopt(std::move(options)); }

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  std::vector<TSubValue> SubValues() const override {
    return {{"regex", Pattern()}, {"options", Options()}};
  }

 private:
  TCRJSONStringPtr pattern_;
  TCRJSONStringPtr options_;
};

class TCRJSONTimestamp : public TJSONSourceRange {
 public:
  explicit TCRJSONTimestamp(TCRJSONValue* parent = nullptr)
      : TJSONSourceRange(jtTimestamp, parent) {}

  TCRJSONInt32* Time() const { return time_.get(); }
  void SetTime(std::unique_ptr<TCRJSONInt32> time) { time_ = Adopt(std::move(time)); }
  TCRJSONInt32* Increment() const { return increment_.get(); }
  void SetIncrement(std::unique_ptr<TCRJSONInt32> increment) {
    increment_ = Adopt(std::move(increment));
  }

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  // With a time of 5 and an increment of 2 the list is t with 5, then i with 2.
  std::vector<TSubValue> SubValues() const override { return {{"t", Time()}, {"i", Increment()}}; }

 private:
  std::unique_ptr<TCRJSONInt32> time_;
  std::unique_ptr<TCRJSONInt32> increment_;
};

// Derives from TCRJSONValue directly, as the code nodes do, so it cannot be used as a
// TJSONSourceRange the way the regex and timestamp nodes can.
class TCRJSONBinary : public TCRJSONValue {
 public:
  explicit TCRJSONBinary(TCRJSONValue* parent = nullptr) : TCRJSONValue(jtBinary, parent) {}

  // Its low byte is the TJSONBinarySubtype.
  TCRJSONInt32* Subtype() const { return subtype_.get(); }
  void SetSubtype(std::unique_ptr<TCRJSONInt32> subtype) { subtype_ = Adopt(std::move(subtype)); }
  TCRJSONBytes* Data() const { return data_.get(); }
  void SetData(std::unique_ptr<TCRJSONBytes> data) { data_ = Adopt(std::move(data)); }

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  // The data comes before the subtype, the reverse of the order of the fields, and the labels
  // differ from the accessor names.
  std::vector<TSubValue> SubValues() const override {
    return {{"binary", Data()}, {"type", Subtype()}};
  }

 private:
  std::unique_ptr<TCRJSONInt32> subtype_;
  std::unique_ptr<TCRJSONBytes> data_;
};

// The name of a collection and the id of a document in it.
class TCRJSONDBPointer : public TJSONSourceRange {
 public:
  explicit TCRJSONDBPointer(TCRJSONValue* parent = nullptr)
      : TJSONSourceRange(jtDBPointer, parent) {}

  TCRJSONString* Ref() const { return ref_.get(); }
  void SetRef(TCRJSONStringPtr ref) { ref_ = Adopt(std::move(ref)); }
  TCRJSONObjectId* GetId() const { return id_.get(); }
  void SetId(std::unique_ptr<TCRJSONObjectId> id) { id_ = Adopt(std::move(id)); }

 protected:
  TCRJSONValuePtr CreateCopy(TCRJSONValue* parent, void* owner) const override;
  std::vector<TSubValue> SubValues() const override { return {{"ref", Ref()}, {"id", GetId()}}; }

 private:
  TCRJSONStringPtr ref_;
  std::unique_ptr<TCRJSONObjectId> id_;
};

}  // namespace xelvantis
