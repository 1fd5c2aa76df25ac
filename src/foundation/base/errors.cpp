#include "foundation/base/errors.h"

#include <typeinfo>

#include "foundation/base/messages.h"
#include "runtime/format/format.h"

namespace xelvantis {
namespace {

constexpr auto kBadIndexCode = static_cast<int32_t>(0x8002000B);
constexpr auto kArrayLockedCode = static_cast<int32_t>(0x8002000D);

std::string JoinMessages(const std::vector<std::exception_ptr>& errors) {
  std::string text;
  for (const auto& error : errors) {
    if (!text.empty()) text += "\r\n";
    text += ExceptionMessage(error);
  }
  return text;
}

template <class First, class... Rest>
std::exception_ptr CopyAsOneOf(const std::type_info& type, std::string_view message) {
  if constexpr (sizeof...(Rest) > 0) {
    if (type != typeid(First)) return CopyAsOneOf<Rest...>(type, message);
  }
  return std::make_exception_ptr(First(message));
}

}  // namespace

AggregateException::AggregateException(std::vector<std::exception_ptr> inner_exceptions)
    : Exception(JoinMessages(inner_exceptions)), inner_exceptions_(std::move(inner_exceptions)) {}

std::string ExceptionMessage(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return caught.what();
  } catch (...) {
    return {};
  }
}

std::exception_ptr CloneBasicException(const std::exception_ptr& error) {
  if (!error) return nullptr;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return CopyAsOneOf<ArgumentException, InvalidDataException, InvalidOperationException,
                       JSONException, OperationCanceledException, Exception>(typeid(caught),
                                                                             caught.what());
  } catch (...) {
    return std::make_exception_ptr(Exception());
  }
}

ESafeArrayError::ESafeArrayError(int32_t error_code, std::string_view message)
    : Exception(message), error_code_(error_code) {
  if (message.empty()) SetMessage(Format(kSafeArrayUnexpected, error_code));
}

void RaiseSafeArrayError(int32_t code) {
  if (code == kBadIndexCode) throw ESafeArrayBoundsError(code, kSafeArrayBounds);
  if (code == kArrayLockedCode) throw ESafeArrayLockedError(code, kSafeArrayLocked);
  throw ESafeArrayError(code);
}

int32_t CheckSafeArrayResult(int32_t code) {
  if (code < 0) RaiseSafeArrayError(code);
  return code;
}

}  // namespace xelvantis
