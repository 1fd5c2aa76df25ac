/*
 * Holds the lexer's error texts; the first takes a byte and a character.
 */
#pragma once

namespace xelvantis {

inline constexpr char SParserUnknownSymbol[] = "Parser: The unknown symbol $%.2x  '%s'";
inline constexpr char SParserNoStoredChar[] = "Parser cannot get the stored char";

}  // namespace xelvantis
