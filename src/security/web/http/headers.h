#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "foundation/base/lists/string_lists.h"

namespace xelvantis {

class TScHttpWebRequest;

enum TScRequestMethod {
  rmGET,
  rmHEAD,
  rmOPTIONS,
  rmPOST,
  rmPUT,
  rmDELETE,
  rmTRACE,
  rmCONNECT,
  rmPATCH,
};

std::string_view RequestMethodName(TScRequestMethod method);

enum TScRequestCacheLevel { clDefault, clNoCacheNoStore, clReload };

// What a request asks of the caches on its way.
struct TScRequestCachePolicy {
  TScRequestCacheLevel Level = clDefault;
};

// Header fields in their order. Names ignore case and may repeat.
class TScWebHeaderCollection : public TStrValueStringList {
 public:
  // A "name: value" line for each field.
  virtual std::string GetText() const { return JoinFields(": "); }
  // The form in which settings store them: "name=value" lines.
  std::string GetTextWithEquals() const { return JoinFields("="); }
  void SetTextWithEquals(std::string_view text);

  // Takes the place of a request's own check of new names; it throws to refuse one.
  std::function<void(std::string_view name)> OnValidateItem;

 private:
  std::string JoinFields(std::string_view separator) const;
};

using TScWebResponseHeaderCollection = TScWebHeaderCollection;

// The further headers of a request. It refuses the names that have a property of their own.
class TScWebRequestHeaderCollection final : public TScWebHeaderCollection {
 public:
  explicit TScWebRequestHeaderCollection(const TScHttpWebRequest& request) : request_(request) {}

  // All the headers that the request would send, not only these.
  std::string GetText() const override;

 protected:
  void ValidateItem(std::string_view name, const std::string& value) override;

 private:
  const TScHttpWebRequest& request_;
};

}  // namespace xelvantis
