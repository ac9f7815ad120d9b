// The conversions a message text may hold, shared by the compiler's formatter and the message
// file generator's check, so that both read a text the same way.
#pragma once
#include <stddef.h>

/// One conversion of a message text: %[flags][width][.precision][h|hh|l|ll]conversion.
struct MsgConversion {
  char flags[6]; // any of "-+ #0", in the order written
  int width;     // -1 when absent
  int precision; // -1 when absent
  char conv;     // one of d i u x X c s, or '%' for a literal percent sign
  size_t length; // characters of the text the conversion takes
};

constexpr int kMaxMsgWidth = 64; // widths and precisions beyond this are refused

/// Reads the conversion that begins at `text` (a '%'); false when it is none the formatter
/// knows (unknown letter, '*', %n, too wide), which the generator rejects.
inline bool ScanMsgConversion(const char* text, MsgConversion* out) {
  const char* p = text + 1;
  size_t nflags = 0;
  while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') {
    if (nflags + 1 < sizeof out->flags)
      out->flags[nflags++] = *p;
    ++p;
  }
  out->flags[nflags] = 0;
  auto number = [&p](int* value) {
    *value = -1;
    if (*p < '0' || *p > '9')
      return true;
    int n = 0;
    while (*p >= '0' && *p <= '9') {
      n = n * 10 + (*p++ - '0');
      if (n > kMaxMsgWidth)
        return false;
    }
    *value = n;
    return true;
  };
  if (!number(&out->width))
    return false;
  out->precision = -1;
  if (*p == '.') {
    ++p;
    if (!number(&out->precision))
      return false;
    if (out->precision < 0)
      out->precision = 0;
  }
  if (*p == 'h' || *p == 'l') {
    char c = *p++;
    if (*p == c)
      ++p;
  }
  switch (*p) {
  case 'd':
  case 'i':
  case 'u':
  case 'x':
  case 'X':
  case 'c':
  case 's':
    break;
  case '%':
    if (p != text + 1)
      return false;
    break;
  default:
    return false;
  }
  out->conv = *p;
  out->length = static_cast<size_t>(p + 1 - text);
  return true;
}

/// The insert kind a conversion takes: 's' for a text, 'd' for a number, 0 for "%%".
inline char MsgInsertKind(char conv) {
  if (conv == '%')
    return 0;
  return conv == 's' ? 's' : 'd';
}
