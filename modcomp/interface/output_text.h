// The text of an interface output as its writer builds it: one buffer with room made ahead, into
// which the many small pieces of a record are copied without a library call each.
#pragma once
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <array>
#include <new>
#include <string_view>

// The writers call Room and Put for almost every piece, so both are forced inline (the compiler
// would otherwise keep one out-of-line copy called tens of thousands of times a compile); only
// the rare growth is a call.
#define NX_OUTPUT_INLINE [[gnu::always_inline]] inline

class OutputText {
public:
  OutputText() = default;
  OutputText(const OutputText&) = delete;
  OutputText& operator=(const OutputText&) = delete;
  OutputText(OutputText&& other) noexcept { Swap(other); }
  OutputText& operator=(OutputText&& other) noexcept {
    OutputText gone(static_cast<OutputText&&>(other));
    Swap(gone);
    return *this;
  }
  ~OutputText() { free(begin_); }

  size_t size() const { return static_cast<size_t>(end_ - begin_); }
  bool empty() const { return end_ == begin_; }
  const char* data() const { return begin_; }
  std::string_view view() const { return {begin_, size()}; }
  char& operator[](size_t at) { return begin_[at]; }

  /// Where the next `length` bytes go; the writer fills them and hands the end to Commit.
  NX_OUTPUT_INLINE char* Room(size_t length) {
    if (static_cast<size_t>(limit_ - end_) < length)
      Grow(length);
    return end_;
  }
  void Commit(char* end) { end_ = end; }
  void Reserve(size_t length) { Room(length); }

  NX_OUTPUT_INLINE void Put(char c) {
    *Room(1) = c;
    ++end_;
  }
  NX_OUTPUT_INLINE void Put(const char* text, size_t length) {
    if (length == 0) // an empty text may have no data at all, nor the buffer yet
      return;
    memcpy(Room(length), text, length);
    end_ += length;
  }
  NX_OUTPUT_INLINE void Put(std::string_view text) { Put(text.data(), text.size()); }
  /// A literal, whose length the compiler knows.
  template <size_t N> NX_OUTPUT_INLINE void Put(const char (&literal)[N]) { Put(literal, N - 1); }
  /// A number's decimal digits, as "%d" and "%u" write them.
  NX_OUTPUT_INLINE void Number(long long value) { end_ = PutDecimal(Room(kMaxDigits), value); }

  /// Puts `length` bytes of text in place of the `width` bytes at `at`, moving the text after
  /// them as needed.
  void Replace(size_t at, size_t width, const char* text, size_t length) {
    if (length != width) {
      size_t tail = size() - at - width;
      if (length > width)
        Room(length - width);
      memmove(begin_ + at + length, begin_ + at + width, tail);
      end_ = begin_ + at + length + tail;
    }
    memcpy(begin_ + at, text, length);
  }
  /// Cuts the first `length` bytes off, moving the rest to the front.
  void Drop(size_t length) {
    size_t rest = size() - length;
    if (rest)
      memmove(begin_, begin_ + length, rest);
    end_ = begin_ + rest;
  }
  /// Cuts the text to its first `length` bytes.
  void Truncate(size_t length) { end_ = begin_ + length; }
  /// Forgets the text and keeps its room.
  void Clear() { end_ = begin_; }
  /// Forgets the text and gives its memory back.
  void Release() {
    free(begin_);
    begin_ = end_ = limit_ = nullptr;
  }

  static constexpr size_t kMaxDigits = 20; // of a long long, with its sign

  /// Writes a literal at `at` and returns its end: for a record's pieces put into room asked
  /// for once.
  template <size_t N> NX_OUTPUT_INLINE static char* PutLiteral(char* at, const char (&literal)[N]) {
    memcpy(at, literal, N - 1);
    return at + N - 1;
  }

  /// Writes the decimal digits of the value at `at` and returns their end.
  NX_OUTPUT_INLINE static char* PutDecimal(char* at, long long value) {
    unsigned long long magnitude = static_cast<unsigned long long>(value);
    if (value < 0) {
      *at++ = '-';
      magnitude = 0 - magnitude;
    }
    if (magnitude < 10) { // most are flags and small counts
      *at = static_cast<char>('0' + magnitude);
      return at + 1;
    }
    // The digits are written backwards from their end, which their count gives.
    static constexpr auto kPowers = [] {
      std::array<unsigned long long, kMaxDigits> powers{1};
      for (size_t i = 1; i < powers.size(); ++i)
        powers[i] = powers[i - 1] * 10;
      return powers;
    }();
    size_t length = 2;
    while (length < kPowers.size() && magnitude >= kPowers[length])
      ++length;
    char* end = at + length;
    do {
      *--end = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    return at + length;
  }

private:
  void Swap(OutputText& other) {
    char* b = begin_;
    char* e = end_;
    char* l = limit_;
    begin_ = other.begin_, end_ = other.end_, limit_ = other.limit_;
    other.begin_ = b, other.end_ = e, other.limit_ = l;
  }
  /// Makes room for `length` more bytes, doubling at least: a large buffer grows in place
  /// where the allocator can remap it, without copying the text.
  [[gnu::noinline]] void Grow(size_t length) {
    size_t used = size(), capacity = static_cast<size_t>(limit_ - begin_);
    size_t wanted = capacity * 2 > used + length ? capacity * 2 : used + length;
    if (wanted < 256)
      wanted = 256;
    auto* grown = static_cast<char*>(realloc(begin_, wanted));
    if (!grown)
      throw std::bad_alloc();
    begin_ = grown;
    end_ = grown + used;
    limit_ = grown + wanted;
  }

  char* begin_ = nullptr;
  char* end_ = nullptr;
  char* limit_ = nullptr;
};
