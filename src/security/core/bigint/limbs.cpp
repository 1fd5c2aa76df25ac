/*
 * Does long arithmetic on unsigned numbers held as vectors of 64-bit limbs, with 128-bit
 * intermediates whose high half carries into the next limb. The operations trim their results, and
 * Compare relies on that when it judges size by the number of limbs. Divide hands one-limb
 * divisors to SingleLimbDivide and longer ones to MultiLimbDivide, which shifts both operands and
 * then finds one quotient digit per DivideStep, from the top down.
 */
#include "security/core/bigint/limbs.h"

#include <algorithm>
#include <bit>

namespace xelvantis::limbs {
namespace {

TLimb LimbOrZero(TLimbView value, size_t index) { return index < value.size() ? value[index] : 0; }

// The next quotient digit, or one more than it. `window` is one limb longer than the divisor,
// whose top bit is set.
TLimb EstimateDigit(TLimbView window, TLimbView divisor) {
  const size_t n = divisor.size();
  const TDoubleLimb top = TDoubleLimb{window[n]} << kLimbBits | window[n - 1];
  TDoubleLimb digit = top / divisor[n - 1];
  TDoubleLimb rest = top - digit * divisor[n - 1];
  // Keeps top == digit * divisor[n - 1] + rest. Once rest outgrows a limb, the test on the second
  // limb cannot hold and its shift would overflow. As the divisor's top bit is set, that takes at
  // most two rounds.
  while (High(rest) == 0 &&
         (High(digit) != 0 || digit * divisor[n - 2] > (rest << kLimbBits | window[n - 2]))) {
    --digit;
    rest += divisor[n - 1];
  }
  return Low(digit);
}

// Takes the largest possible multiple of the divisor from `window` and returns the factor.
TLimb DivideStep(std::span<TLimb> window, TLimbView divisor) {
  const TLimb digit = EstimateDigit(window, divisor);
  TLimb carry = 0;
  TLimb borrow = 0;
  for (size_t i = 0; i < window.size(); ++i) {
    const TDoubleLimb product = TDoubleLimb{LimbOrZero(divisor, i)} * digit + carry;
    carry = High(product);
    window[i] = SubtractWithBorrow(window[i], Low(product), borrow);
  }
  if (borrow == 0) return digit;

  // A borrow left over means the estimate was one too high and the window wrapped below zero.
  // Adding the divisor back once restores it, and the carry out of that sum cancels the borrow.
  carry = 0;
  for (size_t i = 0; i < window.size(); ++i) {
    window[i] = AddWithCarry(window[i], LimbOrZero(divisor, i), carry);
  }
  return digit - 1;
}

// Knuth's algorithm D (The Art of Computer Programming, 4.3.1).
TDivision MultiLimbDivide(TLimbView dividend, TLimbView divisor) {
  // Shifting both operands alike leaves the quotient unchanged and scales the remainder by
  // 2^shift, which the final ShiftRight undoes.
  const auto shift = static_cast<size_t>(std::countl_zero(divisor.back()));
  const TLimbs normalized = ShiftLeft(divisor, shift);
  TLimbs rest = ShiftLeft(dividend, shift);
  // ShiftLeft trims, but the first window reaches one limb past the dividend's length, so that
  // limb has to exist even when it is zero.
  rest.resize(dividend.size() + 1);

  TLimbs quotient(dividend.size() - divisor.size() + 1);
  for (size_t i = quotient.size(); i-- > 0;) {
    quotient[i] = DivideStep(std::span(rest).subspan(i, divisor.size() + 1), normalized);
  }
  Trim(quotient);
  Trim(rest);
  return {std::move(quotient), ShiftRight(rest, shift)};
}

}  // namespace

void Trim(TLimbs& value) {
  while (!value.empty() && value.back() == 0) value.pop_back();
}

std::strong_ordering Compare(TLimbView a, TLimbView b) {
  if (a.size() != b.size()) return a.size() <=> b.size();
  return std::lexicographical_compare_three_way(a.rbegin(), a.rend(), b.rbegin(), b.rend());
}

TLimbs Add(TLimbView a, TLimbView b) {
  TLimbs sum(std::max(a.size(), b.size()) + 1);
  TLimb carry = 0;
  for (size_t i = 0; i < sum.size(); ++i) {
    sum[i] = AddWithCarry(LimbOrZero(a, i), LimbOrZero(b, i), carry);
  }
  Trim(sum);
  return sum;
}

TLimbs Subtract(TLimbView a, TLimbView b) {
  TLimbs difference(a.size());
  TLimb borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    difference[i] = SubtractWithBorrow(a[i], LimbOrZero(b, i), borrow);
  }
  Trim(difference);
  return difference;
}

TLimbs Multiply(TLimbView a, TLimbView b) {
  TLimbs product(a.size() + b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    TLimb carry = 0;
    for (size_t j = 0; j < b.size(); ++j) {
      // Cannot overflow: (2^64 - 1)^2 + 2 * (2^64 - 1) is exactly 2^128 - 1.
      const TDoubleLimb sum = TDoubleLimb{a[i]} * b[j] + product[i + j] + carry;
      product[i + j] = Low(sum);
      carry = High(sum);
    }
    product[i + b.size()] = carry;
  }
  Trim(product);
  return product;
}

void MultiplyAdd(TLimbs& value, TLimb factor, TLimb addend) {
  for (TLimb& limb : value) {
    const TDoubleLimb sum = TDoubleLimb{limb} * factor + addend;
    limb = Low(sum);
    addend = High(sum);
  }
  // The last carry becomes the new top limb: an empty value with addend 7 becomes {7}, and with
  // addend 0 it is trimmed back to empty.
  value.push_back(addend);
  Trim(value);
}

TLimb SingleLimbDivide(TLimbs& value, TLimb divisor) {
  TLimb remainder = 0;
  for (size_t i = value.size(); i-- > 0;) {
    // The remainder is below the divisor, so the quotient of these two limbs fits in one.
    const TDoubleLimb part = TDoubleLimb{remainder} << kLimbBits | value[i];
    value[i] = Low(part / divisor);
    remainder = Low(part) - value[i] * divisor;
  }
  Trim(value);
  return remainder;
}

TDivision Divide(TLimbView dividend, TLimbView divisor) {
  // Also ensures that the dividend has at least as many limbs as the divisor, which the quotient's
  // size in MultiLimbDivide needs.
  if (std::is_lt(Compare(dividend, divisor))) return {{}, {dividend.begin(), dividend.end()}};
  if (divisor.size() > 1) return MultiLimbDivide(dividend, divisor);

  TDivision result{{dividend.begin(), dividend.end()}, {}};
  result.Remainder.push_back(SingleLimbDivide(result.Quotient, divisor[0]));
  Trim(result.Remainder);
  return result;
}

TLimbs ShiftLeft(TLimbView value, size_t bits) {
  const size_t whole = bits / kLimbBits;
  TLimbs result(value.size() + whole + 1);
  for (size_t i = 0; i < value.size(); ++i) {
    const TDoubleLimb shifted = TDoubleLimb{value[i]} << bits % kLimbBits;
    // Merges with the bits pushed up from the limb below. For {1} shifted by 68, whole is 1 and
    // limb 1 becomes 16.
    result[i + whole] |= Low(shifted);
    result[i + whole + 1] = High(shifted);
  }
  Trim(result);
  return result;
}

TLimbs ShiftRight(TLimbView value, size_t bits) {
  // A shift past the end is clamped, which leaves an empty view and so a result of zero.
  const TLimbView kept = value.subspan(std::min(bits / kLimbBits, value.size()));
  TLimbs result(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    const TDoubleLimb pair = TDoubleLimb{LimbOrZero(kept, i + 1)} << kLimbBits | kept[i];
    result[i] = Low(pair >> bits % kLimbBits);
  }
  Trim(result);
  return result;
}

}  // namespace xelvantis::limbs
