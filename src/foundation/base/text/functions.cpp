/*
 * Gathers small text helpers, a search for a divisor and the lookup3 hash. The functions that
 * return string views point into the caller's text, which must outlive them. The hash adds its
 * input to three words block by block and stirs them in between, with a different stirring for the
 * last block.
 */
#include "foundation/base/text/functions.h"

#include <algorithm>
#include <array>
#include <bit>

#include "runtime/numbers/number.h"
#include "runtime/numbers/parsing.h"

namespace xelvantis {
namespace {

using THashState = std::array<uint32_t, 3>;

// The block is padded with zeros to twelve bytes.
void Absorb(THashState& state, TByteView block) {
  THashState words{};
  CopyBytes(block, words.data());
  for (size_t i = 0; i < state.size(); ++i) state[i] += words[i];
}

// With the words as a, b and c, the first step is a -= c, a ^= rotl(c, 4), c += b. The later steps
// do the same with the roles moved on by one word.
void Mix(THashState& state) {
  size_t step = 0;
  for (const int rotation : {4, 6, 8, 16, 19, 4}) {
    uint32_t& target = state[step % 3];
    uint32_t& source = state[(step + 2) % 3];
    target = (target - source) ^ std::rotl(source, rotation);
    source += state[++step % 3];
  }
}

void FinalMix(THashState& state) {
  size_t step = 1;
  for (const int rotation : {14, 11, 25, 16, 4, 14, 24}) {
    const uint32_t source = state[step % 3];
    uint32_t& target = state[++step % 3];
    target = (target ^ source) - std::rotl(source, rotation);
  }
}

}  // namespace

size_t PosEx(std::string_view part, std::string_view text, size_t offset) {
  if (part.empty() || offset < 1) return 0;
  // An offset past the end finds nothing and so gives 0.
  const size_t at = text.find(part, offset - 1);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string DequoteStr(std::string_view text, char quote) {
  std::string quoted;
  std::string_view rest = text;
  if (SkipChar(rest, quote)) {
    while (!rest.empty()) {
      // A quote followed by another stands for one quote, which is appended below; a quote
      // followed by anything else closes the text. 'it''s' gives it's.
      if (SkipChar(rest, quote) && !rest.starts_with(quote)) break;
      quoted += rest.front();
      rest.remove_prefix(1);
    }
  }
  const bool text_follows = !quoted.empty() && !rest.empty();
  const bool enclosed = text.starts_with(quote) && text.ends_with(quote);
  return text_follows || enclosed ? quoted : std::string(text);
}

std::string_view GetFirstWord(std::string_view text, std::string_view delimiter) {
  return text.substr(0, text.find(delimiter));
}

std::string_view ExtractFirstWord(std::string_view& text, std::string_view delimiter) {
  const std::string_view word = GetFirstWord(text, delimiter);
  // Without a delimiter the word is the whole text, and the minimum keeps the removal within it.
  text.remove_prefix(std::min(text.size(), word.size() + delimiter.size()));
  return word;
}

std::vector<std::string_view> SplitText(std::string_view text, std::string_view delimiters) {
  std::vector<std::string_view> pieces;
  // A start equal to the size is still valid, so "a," gives "a" and an empty piece.
  for (size_t start = 0; !text.empty() && start <= text.size(); start += pieces.back().size() + 1) {
    pieces.push_back(text.substr(start, text.find_first_of(delimiters, start) - start));
  }
  return pieces;
}

bool IsWholeNumber(std::string_view text) { return TryStrToInt(text).has_value(); }

std::string TwoDigitText(int number) { return Format("%.2d", number); }

std::string_view UnitCodeToText(uint8_t code) {
  constexpr std::string_view kTexts[] = {"False", "Hour", "Day", "Month", "True"};
  return kTexts[code < std::size(kTexts) ? code : 0];
}

// Greedy, so the result need not be the largest divisor possible: 360 with a limit of 20 takes 5
// and then 3, and gives 15 although 20 divides it too.
int FindDivisorBelow(int n, int limit) {
  int divisor = 1;
  for (const int factor : {7, 5, 3, 2}) {
    for (; n > 1 && n % factor == 0 && divisor * factor <= limit; n /= factor) divisor *= factor;
  }
  return divisor;
}

uint32_t HashLookup3(TByteView bytes, uint32_t initial_value) {
  THashState state;
  state.fill(0xDEADBEEF + 4 * static_cast<uint32_t>(bytes.size()) + initial_value);
  if (bytes.empty()) return state.back();
  // A last block of exactly twelve bytes is left for FinalMix, so 24 bytes go through Mix once,
  // not twice.
  for (; bytes.size() > sizeof(state); bytes = bytes.subspan(sizeof(state))) {
    Absorb(state, bytes.first(sizeof(state)));
    Mix(state);
  }
  Absorb(state, bytes);
  FinalMix(state);
  return state.back();
}

}  // namespace xelvantis
