// Small helpers of the builder: message texts of system errors and exceptions, formatting, and
// the lesser and greater of two numbers.
#pragma once
#include <cstdint>
#include <string>

class CException;
class CFileException;

/// The system's text for an error code on one line; "" when it has none.
std::string GetErrorText(uint32_t code);
/// The exception's message (at most 255 characters) without line feeds; "?" when it has none.
std::string GetFileExceptionText(CFileException* exception);
std::string GetExceptionText(CException* exception);

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// "1" or "0".
std::string BoolText(bool value);
/// "%d" when decimal, else "%X".
std::string NumberText(int value, bool decimal);

inline int Min(int a, int b) {
  return a < b ? a : b;
}
inline int Max(int a, int b) {
  return a > b ? a : b;
}
inline unsigned Min(unsigned a, unsigned b) {
  return a < b ? a : b;
}
inline unsigned Max(unsigned a, unsigned b) {
  return a > b ? a : b;
}
