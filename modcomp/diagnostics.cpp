// Numbered diagnostics: filtering, counting, formatting, delivery to the callback or the
// message output file, the message file and the abort that a FATAL message raises.
#include "modcomp/diagnostics.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "modcomp/message_format.h"
#include "modcomp/state.h"
#include "platform/strings.h"

namespace {

/// The word and callback level of each message level; keep in level order.
struct LevelInfo {
  // Padded to eight columns when printed; "Warning:" fills them exactly.
  const char* word;
  // Sent with the first piece of a message only; the pieces after it go out as CMX_MSG_INFO and
  // CMX_MSG_COMPLETE.
  int callbackLevel;
};
// Indexed directly by the level, so Deliver checks the range 0 to MSG_FATAL before it looks here.
const LevelInfo kLevelInfo[] = {{"FYI:", CMX_MSG_INFO},    {"Warning:", CMX_MSG_WARNING},
                                {"Error:", CMX_MSG_ERROR}, {"Error:", CMX_MSG_ERROR},
                                {"Error:", CMX_MSG_ERROR}, {"FATAL:", CMX_MSG_FATAL}};
const char kUnknownLevel[] = "<Unknown error level>";

// The entry of number n is 8 bytes at offset 8n - 4, so the last one, 607, ends at 8 * 607 + 4 =
// 4860. A smaller text offset, such as the zero of an empty entry, points into the index and is
// refused.
constexpr uint32_t kIndexEnd = 8 * kLastMessage + 4; // texts lie at or after this offset
constexpr uint32_t kMaxHelpText = 1 << 20;           // longest text ReadMessageText reads

// Builds the value byte by byte, so neither host byte order nor alignment matters: 0C 13 00 00
// gives 0x130C = 4876. The top byte is widened to unsigned first because shifting it as an int
// could overflow into the sign bit.
uint32_t ReadLe32(const unsigned char* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

/// The message file's bytes, read whole on the first call after it was opened: a message
/// then costs no seek and no read of its own. Null when no file is open. The state keeps a
/// plain buffer, not a string: the library's unload resets the state after static destructors.
std::string_view MessageImage() {
  DiagnosticsState& d = gState.diag;
  if (!d.messageFile)
    return {};
  if (!d.messageImageRead) {
    // Set before the read, so a failed read is not tried again until CloseMessageFile clears the
    // flag.
    d.messageImageRead = true;
    long size = fseek(d.messageFile, 0, SEEK_END) == 0 ? ftell(d.messageFile) : -1;
    if (size > 0 && fseek(d.messageFile, 0, SEEK_SET) == 0)
      d.messageImage = static_cast<char*>(malloc(static_cast<size_t>(size)));
    // The size is what fread delivered, not what ftell promised, so the bounds checks hold after a
    // short read too.
    if (d.messageImage)
      d.messageImageSize = fread(d.messageImage, 1, static_cast<size_t>(size), d.messageFile);
  }
  return {d.messageImage, d.messageImageSize};
}

/// Reads the index entry of a number; false when the file gives none that lies after the index.
bool ReadIndexEntry(std::string_view file, unsigned number, uint32_t* offset, uint32_t* length) {
  // The entry's end, 8n + 4, must lie within the file. The range test comes first because number 0
  // would give an offset below zero.
  if (number < 1 || number > kLastMessage || 8u * number + 4 > file.size())
    return false;
  const auto* entry = reinterpret_cast<const unsigned char*>(file.data()) + 8u * number - 4;
  *offset = ReadLe32(entry);
  *length = ReadLe32(entry + 4);
  return *offset >= kIndexEnd;
}

/// Reads the index entry of a number from an open file, as above.
bool ReadIndexEntry(FILE* file, unsigned number, uint32_t* offset, uint32_t* length) {
  unsigned char entry[8];
  if (number < 1 || number > kLastMessage || fseek(file, 8L * number - 4, SEEK_SET) != 0 ||
      fread(entry, 1, sizeof entry, file) != sizeof entry)
    return false;
  *offset = ReadLe32(entry);
  *length = ReadLe32(entry + 4);
  return *offset >= kIndexEnd;
}

/// Copies `length` text bytes at `offset` into `out`, where the file also holds their
/// terminating zero.
bool ReadText(std::string_view file, uint32_t offset, uint32_t length, char* out) {
  // Testing the offset first keeps the subtraction from wrapping, and 1ull makes the sum 64-bit,
  // so a length of 0xFFFFFFFF cannot wrap to 0.
  if (offset > file.size() || file.size() - offset < length + 1ull)
    return false;
  memcpy(out, file.data() + offset, length);
  out[length] = 0;
  return true;
}

/// Reads `length` text bytes and the terminating zero at `offset` into `out`.
bool ReadText(FILE* file, uint32_t offset, uint32_t length, char* out) {
  // `out` needs length + 1 bytes. The caller must have bounded the length already, as
  // ReadMessageText does, because this 32-bit sum could wrap.
  if (fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
      fread(out, 1, length + 1u, file) != length + 1u)
    return false;
  out[length] = 0;
  return true;
}

// Builds the substitute in textBuffer, where a real text would be, so callers of GetMessageText
// need no failure path. The number is in the text, so no tag is added.
const char* Unavailable(unsigned number) {
  snprintf(gState.diag.textBuffer, sizeof gState.diag.textBuffer,
           "*** ERROR STRING %u UNAVAILABLE ***", number);
  return gState.diag.textBuffer;
}

bool SamePosition(const SourcePosition& a, const SourcePosition& b) {
  return a.file == b.file && a.column == b.column && a.line == b.line;
}

/// Finds the file record a message points at, with its line and column.
FileRecord* FindMessageRecord(const SourcePosition* position, uint16_t* line, uint16_t* column) {
  *line = 1;
  *column = 1;
  // A position with a line is looked up by file index alone. If no record has that index the
  // result is null, with line and column left at 1.
  if (position && position->line != 0) {
    for (FileRecord* r = gState.input.files; r; r = r->next)
      if (r->index == position->file) {
        *line = position->line;
        *column = position->column;
        return r;
      }
    return nullptr;
  }
  // Without a position the message points at the first record in the list that has an open file.
  for (FileRecord* r = gState.input.files; r; r = r->next) {
    if (!r->fp)
      continue;
    // The live position is in the input stack, so it is copied to the record first. The search
    // starts at the top, and the first source reading this record wins; if there is none, the
    // record's stored position is used.
    for (InputSource* s = gState.input.top; s; s = s->next)
      if (s->kind == INPUT_FILE && s->record == r) {
        r->line = s->position.line;
        r->column = s->position.column;
        break;
      }
    *line = r->line;
    *column = r->column;
    return r;
  }
  // No file is open (all input has ended): the model file's record, at its first line.
  for (FileRecord* r = gState.input.files; r; r = r->next)
    if (r->index == kModelFile)
      return r;
  return nullptr;
}

/// Writes " [MDC#n]" and its terminator; returns its length.
size_t FormatTag(char* out, unsigned number) {
  static const char kHead[] = " [MDC#";
  memcpy(out, kHead, sizeof kHead - 1);
  // The head takes 6 characters and a 32-bit number at most 10, so the tag stays within 24 bytes.
  // Number 412 gives " [MDC#412]", length 10.
  char* end = std::to_chars(out + sizeof kHead - 1, out + 24, number).ptr;
  *end++ = ']';
  *end = 0;
  return static_cast<size_t>(end - out);
}

/// Writes the number right-aligned in `width` columns, as "%*u" does; returns the end.
char* PutPadded(char* out, unsigned value, int width) {
  char digits[12];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  // A number wider than the field gets no blanks and is not cut: in width 4, 7 becomes "   7" and
  // 12345 keeps its five digits.
  for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad)
    *out++ = ' ';
  memcpy(out, digits, static_cast<size_t>(end - digits));
  return out + (end - digits);
}

/// The name a message shows for a record, upper case, in `out` (cut to its size).
void RecordDisplayName(const FileRecord* record, char* out, size_t size) {
  const char* name =
      gState.session.options[OPT_PATHINMSG] ? record->fullPath : BaseNameOf(record->fullPath);
  std::string upper = plat::ToUpper(name);
  size_t n = std::min(upper.size(), size - 1);
  memcpy(out, upper.data(), n);
  out[n] = 0;
}

// Does not test the callback; callers must have checked that one is set.
void Send(int level, const char* text) {
  gState.session.callback(level, text);
}

/// Delivers a formatted message to the callback or the message output file.
void Deliver(int level, const SourcePosition* position, const char* text) {
  const char* word = level >= 0 && level <= MSG_FATAL ? kLevelInfo[level].word : kUnknownLevel;
  int callbackLevel =
      level >= 0 && level <= MSG_FATAL ? kLevelInfo[level].callbackLevel : CMX_MSG_ERROR;
  uint16_t line, column;
  FileRecord* record = FindMessageRecord(position, &line, &column);
  char name[kMaxPath];
  if (record)
    RecordDisplayName(record, name, sizeof name);
  const SourceNames& names = gState.names;
  // With this option on, the message text starts on a line of its own below the position.
  bool numbers = gState.session.options[OPT_ERRORNUMBERS] != 0;
  char piece[kMaxPath + 32];

  // The message output file takes precedence: the callback is used only when no such file is set.
  if (gState.session.callback && !gState.session.messageOutput) {
    // The pieces as "%-8s " and " %4hu(%3hu):" write them, without a formatter call each.
    size_t wordLength = strlen(word);
    memcpy(piece, word, wordLength);
    for (; wordLength < 8; ++wordLength)
      piece[wordLength] = ' ';
    piece[wordLength++] = ' ';
    piece[wordLength] = 0;
    Send(callbackLevel, piece);
    if (record) {
      Send(CMX_MSG_INFO, name);
      char* end = piece;
      *end++ = ' ';
      end = PutPadded(end, line, 4);
      *end++ = '(';
      end = PutPadded(end, column, 3);
      *end++ = ')';
      *end++ = ':';
      *end = 0;
      Send(CMX_MSG_INFO, piece);
    } else if (names.baseName[0]) {
      Send(CMX_MSG_INFO, names.baseName);
      Send(CMX_MSG_INFO, names.extension);
      Send(CMX_MSG_INFO, " 1(  1):");
    }
    if (numbers)
      Send(CMX_MSG_INFO, "\n");
    Send(CMX_MSG_INFO, "        ");
    Send(CMX_MSG_INFO, text);
    // CMX_MSG_COMPLETE goes with the last piece, so the receiver can tell where a message ends.
    Send(CMX_MSG_COMPLETE, "\n");
    return;
  }
  FILE* out = gState.session.messageOutput;
  // With neither sink the text is dropped, but EmitDiagnostic has already counted the message and
  // still aborts on a FATAL one.
  if (!out)
    return;
  fprintf(out, "%-8s ", word);
  if (record)
    fprintf(out, "%s %4hu(%3hu):", name, line, column);
  else if (names.baseName[0])
    fprintf(out, "%s%s 1(  1):", names.baseName, names.extension);
  if (numbers)
    fputs("\n", out);
  fprintf(out, "        %s\n", text);
}

/// Appends a number insert formatted by the conversion.
size_t FormatNumber(char* out, size_t room, const MsgConversion& c, long long value) {
  // Rebuilds the conversion for snprintf from its scanned parts; a negative width or precision
  // means none was given.
  char spec[24];
  size_t n = 0;
  spec[n++] = '%';
  for (const char* f = c.flags; *f; ++f)
    spec[n++] = *f;
  if (c.width >= 0)
    n += static_cast<size_t>(snprintf(spec + n, sizeof spec - n, "%d", c.width));
  if (c.precision >= 0 && c.conv != 'c')
    n += static_cast<size_t>(snprintf(spec + n, sizeof spec - n, ".%d", c.precision));
  if (c.conv == 'c') {
    spec[n++] = 'c';
    spec[n] = 0;
    return static_cast<size_t>(snprintf(out, room, spec, static_cast<int>(value & 0xFF)));
  }
  // The value is a long long whatever length the text names, so "%5hu" is formatted as "%5llu".
  spec[n++] = 'l';
  spec[n++] = 'l';
  spec[n++] = c.conv;
  spec[n] = 0;
  if (c.conv == 'd' || c.conv == 'i')
    return static_cast<size_t>(snprintf(out, room, spec, value));
  return static_cast<size_t>(snprintf(out, room, spec, static_cast<unsigned long long>(value)));
}

} // namespace

size_t FormatMessageText(char* out, size_t size, const char* text, MsgInsert insert1,
                         MsgInsert insert2) {
  if (size == 0)
    return 0;
  const MsgInsert* inserts[2] = {&insert1, &insert2};
  int next = 0;
  size_t used = 0;
  auto room = [&] { return size - used; };
  // Stops while one byte is still free for the terminating zero.
  for (const char* p = text; *p && used + 1 < size;) {
    MsgConversion c;
    // A percent sign that starts no valid conversion is copied as an ordinary character.
    if (*p != '%' || !ScanMsgConversion(p, &c)) {
      out[used++] = *p++;
      continue;
    }
    p += c.length;
    if (c.conv == '%') {
      out[used++] = '%';
      continue;
    }
    // From the third conversion on, an empty insert stands in and prints nothing. "%%" was handled
    // above and uses up no insert.
    const MsgInsert& insert = next < 2 ? *inserts[next] : MsgInsert();
    ++next;
    size_t wrote = 0;
    if (insert.kind == MsgInsert::Number && c.conv != 's') {
      wrote = FormatNumber(out + used, room(), c, insert.number);
    } else if (insert.kind == MsgInsert::Number) {
      // A number meant for %s is printed in plain decimal, because passing it to %s would make
      // snprintf read it as a pointer.
      wrote = static_cast<size_t>(snprintf(out + used, room(), "%lld", insert.number));
    } else if (insert.kind == MsgInsert::Text && insert.text) {
      // Precision cuts a text only under %s, so "%.3s" with "abcdef" gives "abc"; under %d the
      // text is printed whole.
      int precision = c.conv == 's' && c.precision >= 0 ? c.precision : -1;
      int width = c.width >= 0 ? c.width : 0;
      bool left = strchr(c.flags, '-') != nullptr;
      if (precision >= 0)
        wrote = static_cast<size_t>(
            snprintf(out + used, room(), left ? "%-*.*s" : "%*.*s", width, precision, insert.text));
      else
        wrote = static_cast<size_t>(
            snprintf(out + used, room(), left ? "%-*s" : "%*s", width, insert.text));
    }
    // snprintf returns the length it wanted, not what fitted. With room for 10 and 15 wanted, 9 is
    // added, which leaves the byte for the zero and ends the loop.
    used += wrote < room() ? wrote : room() - 1;
  }
  out[used] = 0;
  return used;
}

void OpenMessageFile() {
  DiagnosticsState& d = gState.diag;
  for (int32_t& e : d.enabled)
    e = 1;
  d.lastErrorPosition = SourcePosition{};
  // Without error numbers GetMessageText returns bare tags, so no file is needed.
  if (!gState.session.options[OPT_ERRORNUMBERS])
    return;
  CloseMessageFile();
  FILE* file = nullptr;
  if (!OpenOnSearchPath(gState.session.messageFileName, SEARCH_MESSAGE, false, &file)) {
    // The text is given literally since no file can supply it. Unless the error limit turns this
    // message FATAL, the compile goes on and later texts read as unavailable.
    EmitDiagnostic(MSG_SEVERE, nullptr, "Can't open error strings file");
    return;
  }
  d.messageFile = file;
}

void CloseMessageFile() {
  DiagnosticsState& d = gState.diag;
  if (d.messageFile)
    fclose(d.messageFile);
  d.messageFile = nullptr;
  // Dropping the image and its flag makes the next request read the newly opened file instead of
  // old bytes.
  free(d.messageImage);
  d.messageImage = nullptr;
  d.messageImageSize = 0;
  d.messageImageRead = false;
}

const char* GetMessageText(unsigned number, bool withTag) {
  DiagnosticsState& d = gState.diag;
  size_t tagLength = FormatTag(d.tagBuffer, number);
  // Here the tag is the whole text, even when withTag is false. It holds no conversions, so
  // inserts do not appear.
  if (!gState.session.options[OPT_ERRORNUMBERS]) {
    memcpy(d.textBuffer, d.tagBuffer, tagLength + 1);
    return d.textBuffer;
  }
  uint32_t offset, length;
  if (!withTag)
    tagLength = 0;
  std::string_view image = MessageImage();
  // Text, tag and zero must fit textBuffer: with a 10-character tag the longest accepted text is
  // 1012 bytes.
  if (!ReadIndexEntry(image, number, &offset, &length) || length >= 1023 - tagLength ||
      !ReadText(image, offset, length, d.textBuffer))
    return Unavailable(number);
  if (withTag)
    memcpy(d.textBuffer + length, d.tagBuffer, tagLength + 1);
  return d.textBuffer;
}

char* ReadMessageText(int number) {
  FILE* file = nullptr;
  if (number < 1 || number > kLastMessage ||
      !OpenOnSearchPath(gState.session.messageFileName, SEARCH_MESSAGE, false, &file))
    return nullptr;
  char* text = nullptr;
  uint32_t offset, length;
  long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
  // The strict comparison leaves a byte for the terminating zero: in a file of 5000 bytes, a text
  // at 4900 may have at most 99.
  if (ReadIndexEntry(file, static_cast<unsigned>(number), &offset, &length) && size > 0 &&
      offset < static_cast<unsigned long>(size) &&
      length < static_cast<unsigned long>(size) - offset && length <= kMaxHelpText) {
    text = static_cast<char*>(malloc(length + 1u));
    if (text && !ReadText(file, offset, length, text)) {
      free(text);
      text = nullptr;
    }
  }
  fclose(file);
  return text;
}

void EmitDiagnostic(int level, const SourcePosition* position, const char* text) {
  DiagnosticsState& d = gState.diag;
  // Once 50 errors are counted, the next message of any level that gets here, even an FYI, is
  // replaced by FATAL 412.
  if (d.errorCount >= kErrorLimit) {
    text = GetMessageText(412, true);
    level = MSG_FATAL;
  }
  if (!text)
    text = d.scratchBuffer;
  // Raised before suppression is decided, so a warning hidden by warningsOn still counts here.
  if (level > d.worstLevel)
    d.worstLevel = level;
  bool suppressed = false;
  if (level == MSG_FYI) {
    suppressed = !d.fyiOn;
  } else if (level == MSG_WARNING) {
    suppressed = !d.warningsOn;
  } else if (level >= MSG_ERROR && level <= MSG_SEVERE) {
    ++d.errorCount;
    if (position) {
      // A further error at the position of the last one is hidden and its count taken back, but
      // never below 1, so a compile with an error cannot end with a count of zero. Errors without
      // a position skip this test.
      if (SamePosition(*position, d.lastErrorPosition)) {
        suppressed = true;
        if (d.errorCount > 1)
          --d.errorCount;
      } else {
        d.lastErrorPosition = *position;
      }
    }
  }
  if (!suppressed)
    Deliver(level, position, text);
  if (level == MSG_FATAL)
    ThrowAbort();
}

void ReportMessage(int level, int number, const SourcePosition* position) {
  // Only FYI and warning numbers can be disabled. Returning here leaves worstLevel untouched,
  // unlike suppression in EmitDiagnostic.
  if (level <= MSG_WARNING && number >= 0 && number < kEnableEntries &&
      !gState.diag.enabled[number])
    return;
  const char* text;
  if (number == 0) {
    text = gState.diag.scratchBuffer;
  } else if (number < 0 || number > kLastMessage) {
    // Returns only when traps are tolerated; the trap text in scratchBuffer is then sent again at
    // the caller's level.
    ReportTrap(0);
    text = gState.diag.scratchBuffer;
  } else {
    text = GetMessageText(static_cast<unsigned>(number), true);
  }
  EmitDiagnostic(level, position, text);
}

void ReportFatal(int number) {
  ReportMessage(MSG_FATAL, number, nullptr);
  ThrowAbort(); // not reached: a level-5 message always aborts
}

void ReportMessageArgs(int level, int number, const SourcePosition* position, MsgInsert insert1,
                       MsgInsert insert2) {
  DiagnosticsState& d = gState.diag;
  // Tested here because the final call passes number 0, which would check only entry 0 of the
  // table.
  if (level <= MSG_WARNING && number >= 0 && number < kEnableEntries && !d.enabled[number])
    return;
  if (number < 1 || number > kLastMessage) {
    ReportTrap(0);
    return ReportMessage(level, 0, position);
  }
  // The format is in textBuffer and the result goes to scratchBuffer, so they do not overlap. An
  // insert's text must lie in neither, since both are overwritten before or while it is read.
  const char* format = GetMessageText(static_cast<unsigned>(number), true);
  FormatMessageText(d.scratchBuffer, sizeof d.scratchBuffer, format, insert1, insert2);
  ReportMessage(level, 0, position);
}

void ReportTrap(unsigned trap, int tolerated) {
  DiagnosticsState& d = gState.diag;
  // Only the low 16 bits of the trap number are shown, so 65537 prints as 1.
  snprintf(d.scratchBuffer, sizeof d.scratchBuffer, "***TRAP %d***",
           static_cast<int>(static_cast<uint16_t>(trap)));
  EmitDiagnostic(gState.session.options[OPT_TOLERATETRAPS] ? tolerated : MSG_FATAL, nullptr,
                 nullptr);
}

void ReportDetail(int number, MsgInsert insert1, MsgInsert insert2) {
  if (number < 1 || number > kLastMessage) {
    ReportTrap(0);
    return;
  }
  // A local buffer leaves scratchBuffer alone. The line bypasses EmitDiagnostic, so it is neither
  // counted nor filtered.
  char text[kTextBufferSize];
  FormatMessageText(text, sizeof text, GetMessageText(static_cast<unsigned>(number), false),
                    insert1, insert2);
  const char blanks[] = "                ";
  if (gState.session.callback && !gState.session.messageOutput) {
    Send(CMX_MSG_INFO, blanks);
    Send(CMX_MSG_INFO, text);
    Send(CMX_MSG_COMPLETE, "\n");
  } else if (gState.session.messageOutput) {
    fprintf(gState.session.messageOutput, "%s%s\n", blanks, text);
  }
}

void SetMessageEnable(int first, int last, int enable) {
  // Both ends are clamped to the table: -5 to 3 sets entries 0 to 3, and a first above last sets
  // none.
  for (int n = first < 0 ? 0 : first; n <= last && n < kEnableEntries; ++n)
    gState.diag.enabled[n] = enable;
}

void ResetErrorPosition() {
  gState.diag.lastErrorPosition = SourcePosition{};
}
