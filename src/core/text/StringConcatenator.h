// StrCat: a text put together from many short pieces with one allocation.
//
//   ucstring message = StrCat(u"Couldn't get ") + name + u"; Unknown Error: " + code;
//   std::string line = StrCat(key) + '=' + value + '\n';
//   ucstring path = ucStrCat() + folder + u'/' + "UTF-8 text";
//
// Each `+` makes a small node that refers to the text so far and to its operand and keeps the
// length of both; converting the outermost node to the string type allocates the result once
// at exactly that length and copies each character once. No string is built in between.
//
// The flavour follows the first operand (a ucstring or a 16-bit literal: ucstring; a
// std::string or an 8-bit literal: std::string), or is named by starting with ucStrCat() or
// stdStrCat(). Operands are strings, string views, zero-terminated literals, single
// characters and other StrCat expressions. In the ucstring flavour an 8-bit operand is UTF-8:
// a text is converted (ucstringFromUTF8CStr) before it becomes a piece, and a char that is
// not ASCII becomes '?'. Numbers are refused: format them first.
//
// Nodes refer to their operands and to each other, so an expression lives only until the end
// of the statement that wrote it and must be converted there: never keep one in a variable.
// Nodes cannot be copied, and only a temporary one takes an operand or converts, which turns
// most such uses into compile errors.
//
// Anti-pattern: `s = StrCat(s) + piece;` in a loop copies s every time; append to s instead.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/text/ucstring.h"

namespace strcat_internal {

inline constexpr char kPieceTypeAssertion[] =
    "_dataType == StrCatDataTypeSeed || _dataType == StrCatDataTypeSingle || "
    "_dataType == StrCatDataTypeString || _dataType == StrCatDataTypeStrCat";
inline constexpr char kWrittenLengthAssertion[] = "end == begin + result.length()";

// Stops the process: only a corrupted piece or a miscounted write gets here.
[[noreturn]] inline void assertionFailed(const char* expression, const char* file, int line,
                                         const char* function) {
  std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, expression);
  std::abort();
}

}  // namespace strcat_internal

template <class S>
class StrCat {
 public:
  using char_type = typename S::value_type;
  using traits_type = typename S::traits_type;
  using view_type = std::basic_string_view<char_type, traits_type>;

  enum StrCatDataType : int {
    StrCatDataTypeSeed = 0,
    StrCatDataTypeSingle = 1,
    StrCatDataTypeString = 2,
    StrCatDataTypeStrCat = 3,
  };

  // One piece of a node. It never owns what it points to.
  struct StrCatData {
    struct Run {
      const char_type* characters;
      std::size_t length;
    };

    StrCatDataType _dataType = StrCatDataTypeSeed;
    union {
      char_type _single;
      Run _string;
      const StrCat* _strCat = nullptr;
    };

    // Number of characters of the piece.
    std::size_t length() const {
      switch (_dataType) {
        case StrCatDataTypeSeed:
          return 0;
        case StrCatDataTypeSingle:
          return 1;
        case StrCatDataTypeString:
          return _string.length;
        case StrCatDataTypeStrCat:
          return _strCat->_length;
      }
      strcat_internal::assertionFailed(strcat_internal::kPieceTypeAssertion, __FILE__, __LINE__,
                                       __func__);
    }

    // Copies the piece's characters to `destination`; returns the position after them.
    char_type* write(char_type* destination) const {
      switch (_dataType) {
        case StrCatDataTypeSeed:
          return destination;
        case StrCatDataTypeSingle:
          *destination = _single;
          return destination + 1;
        case StrCatDataTypeString:
          traits_type::copy(destination, _string.characters, _string.length);
          return destination + _string.length;
        case StrCatDataTypeStrCat:
          return _strCat->_right.write(_strCat->_left.write(destination));
      }
      strcat_internal::assertionFailed(strcat_internal::kPieceTypeAssertion, __FILE__, __LINE__,
                                       __func__);
    }
  };

 private:
  static constexpr bool kWide = std::is_same_v<S, ucstring>;

  // Where the ucstring flavour keeps the converted text of an 8-bit operand; most nodes have
  // none, so it costs them only a null pointer.
  struct NoConversion {};
  using Converted = std::conditional_t<kWide, std::unique_ptr<S>, NoConversion>;

  static StrCatData single(char_type character) {
    StrCatData data;
    data._dataType = StrCatDataTypeSingle;
    data._single = character;
    return data;
  }
  static StrCatData run(const char_type* characters, std::size_t length) {
    StrCatData data;
    data._dataType = StrCatDataTypeString;
    data._string = {characters, length};
    return data;
  }
  static StrCatData nested(const StrCat& node) {
    StrCatData data;
    data._dataType = StrCatDataTypeStrCat;
    data._strCat = &node;
    return data;
  }

  // Operands of both flavours.
  static StrCatData piece(const S& text, Converted&) { return run(text.data(), text.size()); }
  static StrCatData piece(view_type text, Converted&) { return run(text.data(), text.size()); }
  static StrCatData piece(const char_type* text, Converted&) {
    return text ? run(text, traits_type::length(text)) : run(nullptr, 0);
  }
  static StrCatData piece(char_type character, Converted&) { return single(character); }
  static StrCatData piece(StrCat&& node, Converted&) { return nested(node); }

  // Operands of the ucstring flavour only.
  static StrCatData piece(const char16_t* text, Converted&)
    requires kWide
  {
    if (!text) return run(nullptr, 0);
    return run(reinterpret_cast<const char_type*>(text), std::char_traits<char16_t>::length(text));
  }
  static StrCatData piece(char16_t character, Converted&)
    requires kWide
  {
    return single(static_cast<char_type>(character));
  }
  static StrCatData piece(const char* utf8, Converted& converted)
    requires kWide
  {
    converted = std::make_unique<S>(ucstringFromUTF8CStr(utf8));
    return run(converted->data(), converted->size());
  }
  // One byte of UTF-8 on its own: ASCII, or a byte that cannot stand alone.
  static StrCatData piece(char byte, Converted&)
    requires kWide
  {
    return single(static_cast<unsigned char>(byte) < 0x80 ? char_type(byte) : char_type('?'));
  }

  template <class T>
    requires std::is_arithmetic_v<T>
  static StrCatData piece(T, Converted&) = delete;

  template <class T>
  static constexpr bool kOperand =
      requires(T&& operand, Converted& converted) { piece(std::forward<T>(operand), converted); };

 public:
  // The seed: an empty text to add operands to.
  StrCat() = default;

  // A seed followed by `first`.
  template <class T>
    requires kOperand<T>
  explicit StrCat(T&& first)
      : _right(piece(std::forward<T>(first), _converted)), _length(_right.length()) {}

  StrCat(const StrCat&) = delete;
  StrCat& operator=(const StrCat&) = delete;

  // The text so far followed by `operand`.
  template <class T>
    requires kOperand<T>
  StrCat operator+(T&& operand) && {
    return StrCat(Chain{}, *this, std::forward<T>(operand));
  }

  // The whole text, allocated once at its exact length.
  operator S() && {
    S result(_length, char_type('?'));
    char_type* const begin = result.data();
    // The end position, not a 0 character, tells whether every piece was written: a 0
    // character is a character like any other.
    const char_type* const end = _right.write(_left.write(begin));
    if (end != begin + result.length())
      strcat_internal::assertionFailed(strcat_internal::kWrittenLengthAssertion, __FILE__,
                                       __LINE__, __func__);
    return result;
  }

 private:
  struct Chain {};

  template <class T>
  StrCat(Chain, const StrCat& left, T&& operand)
      : _left(nested(left)),
        _right(piece(std::forward<T>(operand), _converted)),
        _length(left._length + _right.length()) {}

  [[no_unique_address]] Converted _converted;  // before the pieces, which may point into it
  StrCatData _left;
  StrCatData _right;
  // Length of the two pieces, summed as each node is built: the whole chain is then measured
  // without walking it again, and the walk that writes it is the only one.
  std::size_t _length = 0;
};

StrCat(const ucstring&) -> StrCat<ucstring>;
StrCat(ucstring_view) -> StrCat<ucstring>;
StrCat(const char16_t*) -> StrCat<ucstring>;
StrCat(char16_t) -> StrCat<ucstring>;
StrCat(const std::string&) -> StrCat<std::string>;
StrCat(std::string_view) -> StrCat<std::string>;
StrCat(const char*) -> StrCat<std::string>;
StrCat(char) -> StrCat<std::string>;

using ucStrCat = StrCat<ucstring>;
using stdStrCat = StrCat<std::string>;
