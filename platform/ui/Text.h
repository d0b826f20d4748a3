// Text and number functions of the platform layer.
//
// Texts are UTF-8 std::strings. Functions that speak of characters (Len,
// Left, InStr, Asc) count Unicode code points; a byte that is not part of a
// valid UTF-8 sequence counts as one character of its own, so malformed text
// never reads past its end. Field functions (NthField, CountFields, Split)
// and InStr compare bytes exactly (letter case matters).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The leading decimal number of a text, 0 when the text does not begin with
// one. Read: leading blanks (spaces and tabs) are skipped; then an optional
// sign ('+' or '-'); then digits with at most one decimal point (".5" and
// "5." are numbers); then an optional exponent ('e' or 'E', optional sign,
// at least one digit; an 'e' without digits ends the number before it).
// Reading stops at the first character that does not continue the number,
// so "1.2.3" is 1.2 and "2.0b4" is 2. The decimal point is always '.',
// whatever the locale. "inf", "nan" and hexadecimal are not numbers (0).
// A number too large for a double reads as plus or minus infinity.
double Val(std::string_view text);

// A number as text. A whole number below 1e15 in magnitude is written with
// all its digits and no decimal point ("3", "-12", "100000000"); any other
// finite number with at most 7 significant digits, trailing zeros dropped,
// in plain notation when its decimal exponent is from -5 to 6 and in
// exponent notation otherwise ("1.01", "0.3333333", "1.234568e+20").
// Infinities are "inf" and "-inf", a NaN is "nan". A negative zero is "0".
std::string Str(double value);
std::string Str(std::int64_t value);
std::string Str(int value);

// A number by a pattern. Pattern characters:
//   '0'  a digit that is always shown (leading or trailing zeros fill it),
//   '#'  a digit shown only when the number has it,
//   ','  (in the integer part) groups the integer digits by thousands,
//   '.'  the decimal point; the '0' and '#' after it are the decimals,
//   '\x' the character x itself ("\:" is a colon),
// and every other character stands for itself where it is written (before
// or after the number). The number is rounded half away from zero to the
// pattern's number of decimals (taking the double's exact binary value).
// The integer part shows every digit position from its leftmost '0' on
// ("0#" with 1 gives "01", "0000#" gives "00001"), more when the number has
// more digits, and at least one digit ("#" with 0 gives "0"). Optional decimals that are zero
// are dropped, and the decimal point with them when no decimal is left
// ("###,###.##" with 2 gives "2"). A negative number gets a leading minus
// sign unless it rounds to zero. Infinities and NaN give Str's text.
std::string Format(double value, std::string_view pattern);

double Ceil(double value);
double Floor(double value);
// Rounds half away from zero: Round(2.5) = 3, Round(-2.5) = -3.
double Round(double value);

// Converts a double to a 32-bit integer by discarding the fraction (toward
// zero). A value above the 32-bit range gives INT32_MAX, one below it
// INT32_MIN, and NaN gives 0; never undefined behaviour.
std::int32_t ToInt32(double value);

// The n-th field (1-based) of text cut at every occurrence of sep; "" when
// n is below 1 or beyond the last field. With an empty sep the whole text is
// its only field.
std::string NthField(std::string_view text, std::string_view sep, int n);
// The number of fields: occurrences of sep plus one, so an empty text has
// one (empty) field. With an empty sep: 1.
int CountFields(std::string_view text, std::string_view sep);
// Every field, in order: CountFields(text, sep) pieces, the empty ones
// included ("a,,b" gives "a", "", "b"; "" gives one empty piece).
std::vector<std::string> Split(std::string_view text, std::string_view sep);

// The 1-based character position of the first occurrence of find in text,
// searching from character position start (1-based), 0 when absent. An empty
// find is found nowhere (0).
int InStr(std::string_view text, std::string_view find);
int InStr(int start, std::string_view text, std::string_view find);

// The code point of the first character; -1 for the empty text.
int Asc(std::string_view text);
// The character of a code point as UTF-8; "" for a value that is not a
// Unicode scalar value (negative, a surrogate, above 0x10FFFF).
std::string Chr(int codePoint);
// The first count characters (all of them when count exceeds the length,
// "" when count is below 1).
std::string Left(std::string_view text, int count);
// The number of characters.
int Len(std::string_view text);

} // namespace ui
