// Texts of the interface model written into generated C: inside a string literal or a comment
// they must mean exactly the model's bytes, whatever those hold.
#pragma once
#include <string>
#include <string_view>

/// The inside of a C string literal that gives exactly the text's bytes: a quote, a backslash,
/// a byte outside printable ASCII (and, with `escapeBlanks`, white space) as a two-digit "\x"
/// escape; a hexadecimal digit right after such an escape is escaped too, so that it does not
/// continue the escape's number, and so is a "?" after a "?", which could begin a trigraph.
std::string CLiteralText(std::string_view text, bool escapeBlanks = false);

/// A text for a comment: CLiteralText, in which a "*/" or "/*" is broken by escaping its
/// second character, so that the comment neither ends early nor opens another.
std::string CCommentText(std::string_view text);

/// The bytes a self-documentation text of the interface files stands for: the compiler writes
/// a byte that is not printable as "\x" and two hexadecimal digits; anything else is itself.
std::string DecodeInterfaceText(std::string_view text);
