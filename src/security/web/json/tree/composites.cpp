#include "security/web/json/tree/composites.h"

namespace xelvantis {

TCRJSONValuePtr TCRJSONJavaCode::CreateCopy(TCRJSONValue* parent, void* owner) const {
  auto copy = std::make_unique<TCRJSONJavaCode>(parent);
  copy->SetCode(CloneChild(Code(), copy.get(), owner));
  return copy;
}

TCRJSONValuePtr TCRJSONJavaScopeCode::CreateCopy(TCRJSONValue* parent, void* owner) const {
  auto copy = std::make_unique<TCRJSONJavaScopeCode>(parent);
  copy->SetCode(CloneChild(Code(), copy.get(), owner));
  copy->SetScope(CloneChild(Scope(), copy.get(), owner));
  return copy;
}

TCRJSONValuePtr TCRJSONRegex::CreateCopy(TCRJSONValue* parent, void* owner) const {
  auto copy = std::make_unique<TCRJSONRegex>(parent);
  copy->SetPattern(CloneChild(Pattern(), copy.get(), owner));
  copy->SetOptions(CloneChild(Options(), copy.get(), owner));
  return copy;
}

TCRJSONValuePtr TCRJSONTimestamp::CreateCopy(TCRJSONValue* parent, void* owner) const {
  auto copy = std::make_unique<TCRJSONTimestamp>(parent);
  copy->SetTime(CloneChild(Time(), copy.get(), owner));
  copy->SetIncrement(CloneChild(Increment(), copy.get(), owner));
  return copy;
}

TCRJSONValuePtr TCRJSONBinary::CreateCopy(TCRJSONValue* parent, void* owner) const {
  auto copy = std::make_unique<TCRJSONBinary>(parent);
  copy->SetSubtype(CloneChild(Subtype(), copy.get(), owner));
  copy->SetData(CloneChild(Data(), copy.get(), owner));
  return copy;
}

TCRJSONValuePtr TCRJSONDBPointer::CreateCopy(TCRJSONValue* parent, void* owner) const {
  auto copy = std::make_unique<TCRJSONDBPointer>(parent);
  copy->SetRef(CloneChild(Ref(), copy.get(), owner));
  copy->SetId(CloneChild(GetId(), copy.get(), owner));
  return copy;
}

}  // namespace xelvantis
