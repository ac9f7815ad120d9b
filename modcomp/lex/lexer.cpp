// The lexer: the input file records, the input stack with its line buffers, characters with
// their columns, comments, and the scanning of tokens.
#include "modcomp/lex/lexer.h"

#include <stddef.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "modcomp/lex/tokens.h"
#include "modcomp/state.h"

namespace {

constexpr const char* kSystemHeaderName = "corvane.h";
constexpr const char* kLengthHeaderName = "modnvlen.h";
constexpr int kWideRead = 16; // bytes the token loop's fast lane reads from a line at once

/// Names that lose their trailing '_' while pragma hidden is on: the system header declares
/// the underlying functions under them.
constexpr const char* kHiddenAliases[] = {"nv_array_index_", "input_is_new_", "input_value_",
                                          "msg_tag_index_", "nv_in_index_"};

bool IsDigitClass(int cls) {
  return cls >= CC_ZERO && cls <= CC_DIGIT89;
}
bool IsHexDigitClass(int cls) {
  return (cls >= CC_ZERO && cls <= CC_B) || cls == CC_F || cls == CC_LOWER_E;
}

/// Nothing is reported while a false conditional is read past; the rest of the directive line
/// that ends the skipping is read as any other line.
bool Quiet() {
  return gState.lexer.skipMode && gState.pp.skipLevel != 0;
}
bool StopReading() {
  return gState.diag.worstLevel > MSG_ERROR3;
}
/// A detail line follows a warning only while warnings are shown.
bool WarningDetails(int number) {
  return gState.diag.warningsOn && gState.diag.enabled[number];
}

// ---- token text

void ResetText() {
  LexerState& lx = gState.lexer;
  lx.length = 0;
  lx.text[0] = 0;
  lx.tooLong = false;
}

/// A character past the 1024 of a token text: message 1, once a token.
[[gnu::noinline]] void TextTooLong() {
  LexerState& lx = gState.lexer;
  if (!lx.tooLong && !Quiet()) {
    ReportMessage(MSG_ERROR3, 1, &lx.position);
    ReportDetail(277, lx.text);
  }
  lx.tooLong = true;
}

/// Appends a character to the token text; beyond 1024 characters message 1, once a token.
inline void Append(int c) {
  LexerState& lx = gState.lexer;
  if (lx.length >= kMaxTokenText)
    return TextTooLong();
  lx.text[lx.length++] = static_cast<char>(c);
  lx.text[lx.length] = 0;
}

// ---- files

/// Whether the file read so far ends in a backslash, alone or before its line end; its last
/// piece, the current line, tells. Only the end of the file asks, so no line pays for it.
bool EndsInBackslash(const InputSource* e) {
  if (e->lineLength == 0)
    return false;
  const char* start = e->line;
  const char* last = start + e->lineLength - 1;
  if (*last != '\n')
    return *last == '\\';
  if (last > start && last[-1] == '\r')
    --last;
  return last > start && last[-1] == '\\';
}

/// The first line feed of the `room` bytes from `start` in a file entry's block buffer, or null:
/// as memchr finds it, sixteen bytes a step and inline (the buffer has that room after its
/// bytes).
inline const char* FindLineFeed(const char* start, int room) {
#if defined(__SSE2__)
  const __m128i feeds = _mm_set1_epi8('\n');
  for (int k = 0; k < room; k += kWideRead) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + k));
    if (unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feeds)))) {
      int at = k + __builtin_ctz(found);
      return at < room ? start + at : nullptr;
    }
  }
  return nullptr;
#else
  return static_cast<const char*>(memchr(start, '\n', static_cast<size_t>(room)));
#endif
}

/// At the end of a file entry's block buffer: the next block read, true; or, at the end of the
/// file, the missing final line end supplied as its last line (`supplied` set, true) or nothing
/// left (false). Out of line: a block holds many lines.
[[gnu::noinline]] bool NextBlock(InputSource* e, bool* newLine) {
  static const char kLineEnds[2 + kWideRead] = "\n\n"; // read as a file's lines are
  size_t n = e->record && e->record->fp
                 ? fread(e->buffer, 1, static_cast<size_t>(e->readSize), e->record->fp)
                 : 0;
  if (n == 0) {
    // A missing final line end is supplied: two after a lone backslash, one after any other
    // unfinished line, one after a backslash and line end (the continuation has no line).
    const bool backslash = EndsInBackslash(e);
    int supply = 0;
    if (e->insideLine)
      supply = backslash ? 2 : 1;
    else if (backslash)
      supply = 1;
    if (supply == 0) {
      e->finished = true;
      return false;
    }
    e->line = kLineEnds;
    e->lineLength = supply;
    e->supplied = true;
    e->readIndex = 0;
    if (!e->insideLine) {
      ++e->position.line;
      e->position.column = 0;
      *newLine = true;
    }
    e->insideLine = false;
    return true;
  }
  // A block that ends between the CR and the LF of a line end gives its CR to the next one,
  // so that the pair is seen whole (after a backslash it is a continuation).
  if (n == static_cast<size_t>(e->readSize) && e->buffer[n - 1] == '\r' &&
      ungetc('\r', e->record->fp) != EOF)
    --n;
  e->bufferBytes = static_cast<int>(n);
  e->buffer[n] = 0;
  e->lineOffset = 0;
  return true;
}

/// Reads the next line of a file entry into entry->line; false when the file has ended.
inline bool ReadNextLine(InputSource* e, bool* newLine) {
  *newLine = false;
  if (e->finished)
    return false;
  if (e->supplied) {
    e->finished = true;
    return false;
  }
  e->lineOffset += e->lineLength;
  bool wasInside = e->insideLine;
  if (e->lineOffset >= e->bufferBytes) {
    if (!NextBlock(e, newLine))
      return false;
    if (e->supplied)
      return true;
  }
  const char* start = e->buffer + e->lineOffset;
  int room = e->bufferBytes - e->lineOffset;
  const char* end = FindLineFeed(start, room);
  e->line = start;
  e->lineLength = end ? static_cast<int>(end - start) + 1 : room;
  e->readIndex = 0;
  e->insideLine = end == nullptr;
  if (!wasInside) {
    ++e->position.line;
    e->position.column = 0;
    *newLine = true;
  }
  return true;
}

uint16_t ColumnAfter(char c, uint16_t column);

/// The characters that a block comment's scan must look at: '/' (which may end the comment or
/// open another), a tab (its column), a backslash and the end-of-file bytes (which need GetChar).
/// Every other character moves the column by one.
struct CommentStopTable {
  bool stops[256];
};
constexpr CommentStopTable MakeCommentStops() {
  CommentStopTable t{};
  for (int c : {int{'/'}, int{'\t'}, int{'\\'}, 0x04, 0x1A})
    t.stops[c] = true;
  return t;
}
constexpr CommentStopTable kCommentStops = MakeCommentStops();

/// Where a block comment whose text starts at `start` ends, when it ends on its line with no "/*"
/// inside it and no character that needs GetChar (a backslash, an end-of-file byte): the index
/// after it, with `column` moved past it and `before` the column before its last character, as
/// GetChar counts them; -1 otherwise.
int CommentEndOnLine(const unsigned char* line, int start, int end, uint16_t* column,
                     uint16_t* before) {
  uint16_t at = *column;
  for (int k = start; k < end; ++k) {
    int c = line[k];
    if (!kCommentStops.stops[c]) {
      ++at;
      continue;
    }
    if (c != '/') {
      if (c != '\t')
        return -1; // a backslash or an end-of-file byte
      at = ColumnAfter('\t', at);
      continue;
    }
    if (k + 1 < end && line[k + 1] == '*')
      return -1; // a comment opened inside it
    ++at;
    if (k > start && line[k - 1] == '*') {
      *before = static_cast<uint16_t>(at - 1);
      *column = at;
      return k + 1;
    }
  }
  return -1;
}

/// The directive check the long way: white space and comments passed over by the character path,
/// and a '#' runs the directive. Out of line, so that the line step stays small.
[[gnu::noinline]] void RunDirectiveCheck() {
  if (SkipBlanksAndComments() != CC_HASH)
    return;
  int c;
  GetChar(&c);
  ProcessDirective();
}

/// The directive check at the start of a line: white space and comments are passed over; a
/// '#' runs the directive.
void DirectiveCheck() {
  // Most lines start with no directive: their blanks and the comments that end on the line are
  // passed over and the first character left unread here, as SkipBlanksAndComments would leave
  // them; the rest go through it.
  LexerState& lx = gState.lexer;
  InputSource* e = gState.input.top;
  if (e && !lx.held && !StopReading()) {
    const unsigned char* line = reinterpret_cast<const unsigned char*>(e->line);
    const int end = e->lineLength;
    int i = e->readIndex;
    uint16_t column = e->position.column;
    int cls;
    for (;;) {
      while ((cls = CharClassOf(line[i])) == CC_SPACE)
        column = ColumnAfter(static_cast<char>(line[i++]), column);
      if (i + 1 >= end || line[i] != '/' || line[i + 1] != '*')
        break;
      uint16_t past = static_cast<uint16_t>(column + 2); // after the "/*"
      uint16_t before;
      int after = CommentEndOnLine(line, i + 2, end, &past, &before);
      if (after < 0)
        break; // the comment goes on, or has more to say: SkipBlanksAndComments reads it
      i = after;
      column = past;
    }
    if (i < end && cls != CC_HASH && cls != CC_SLASH && cls != CC_BACKSLASH && cls != CC_EOF) {
      lx.columnBefore = column;
      e->readIndex = i;
      e->position.column = column;
      return;
    }
  }
  RunDirectiveCheck();
}

/// Reads past a false conditional: tokens are read and dropped until the skipping ends.
void SkipFalseConditional() {
  LexerState& lx = gState.lexer;
  lx.skipMode = true;
  while (gState.pp.skipLevel != 0 && !lx.endOfInput && !StopReading()) {
    if (NextToken() == TK_EOF)
      break;
  }
  lx.skipMode = false;
}

/// Moves a macro entry to its next body segment; false when none is left.
bool NextSegment(InputSource* e) {
  MacroSegment* left = e->segment;
  if (!left)
    return false;
  e->segment = left->next;
  if (e->kind == INPUT_FUNCTION_MACRO) {
    left->next = nullptr;
    FreeMacroSegments(left);
  }
  if (!e->segment)
    return false;
  e->line = e->segment->text ? e->segment->text : "";
  e->lineLength = static_cast<int>(strlen(e->line));
  e->readIndex = 0;
  ++e->position.line;
  e->position.column = 0;
  return true;
}

void FreeEntry(InputSource* e) {
  if (e->kind == INPUT_FILE) {
    if (e->record) {
      // Where reading the file ended: the end of the model file is where all input ended.
      e->record->line = e->position.line;
      e->record->column = e->position.column;
    }
    if (e->record && e->record->fp) {
      fclose(e->record->fp);
      e->record->fp = nullptr;
    }
    gState.input.current = e->savedRecord;
    if (e->buffer)
      MemFreeT(&e->buffer);
  } else if (e->kind == INPUT_FUNCTION_MACRO) {
    FreeMacroSegments(e->segment);
  }
  MemFreeT(&e);
}

} // namespace

namespace {

/// The position of a file entry, field by field: the column was just stored alone, and a load
/// wider than that store would wait for it to reach the cache. (A relaxed atomic load is never
/// merged with its neighbours; nothing else about it matters here.)
inline SourcePosition FilePosition(const InputSource* e) {
  const SourcePosition& at = e->position;
  return SourcePosition{at.file, __atomic_load_n(&at.column, __ATOMIC_RELAXED), at.line};
}

/// CurrentInputPosition while macro text is read: where the macro was used, as the current
/// file's record keeps it.
inline SourcePosition MacroUsePosition() {
  if (const FileRecord* r = gState.input.current)
    return SourcePosition{r->index, r->column, r->line};
  return SourcePosition{kNoFile, 0, 0};
}

/// CurrentInputPosition, with a token in a file's own text, the common case, inline.
inline SourcePosition TokenPosition() {
  const InputSource* top = gState.input.top;
  return top && top->kind == INPUT_FILE ? FilePosition(top) : CurrentInputPosition();
}

} // namespace

SourcePosition CurrentInputPosition() {
  const InputSource* top = gState.input.top;
  if (top && top->kind == INPUT_FILE)
    return FilePosition(top);
  if (!top)
    for (const FileRecord* r = gState.input.files; r; r = r->next)
      if (r->index == kModelFile)
        return SourcePosition{r->index, r->column, r->line};
  return MacroUsePosition();
}

FileRecord* RegisterInputFile(const char* nameAsWritten, const char* fullPath, FILE* fp,
                              char kind) {
  InputState& in = gState.input;
  if (in.fileCount >= kMaxFileRecords) {
    ReportMessage(MSG_SEVERE, 44, nullptr);
    return nullptr;
  }
  FileRecord* r = static_cast<FileRecord*>(MemAllocZero(sizeof(FileRecord)));
  r->nameAsWritten = PoolStrDup(nameAsWritten);
  r->fullPath = PoolStrDup(fullPath);
  r->fullPathLength = static_cast<int>(strlen(fullPath));
  r->baseName = BaseNameOf(r->fullPath);
  r->index = in.nextFileIndex++;
  r->fp = fp;
  r->kind = kind;
  struct stat info {};
  time_t modified = 0;
  if (fp && fstat(fileno(fp), &info) == 0) {
    r->size = static_cast<uint32_t>(info.st_size);
    modified = info.st_mtime;
  }
  if (gState.session.options[OPT_REGRESSION])
    modified = 0;
  char text[64];
  r->modifiedText = PoolStrDup(ctime_r(&modified, text) ? text : "");
  if (in.lastFile)
    in.lastFile->next = r;
  else
    in.files = r;
  in.lastFile = r;
  ++in.fileCount;
  return r;
}

void CloseInputFiles() {
  for (FileRecord* r = gState.input.files; r; r = r->next)
    if (r->fp) {
      fclose(r->fp);
      r->fp = nullptr;
    }
}

void PopAllInputs() {
  InputState& in = gState.input;
  while (InputSource* e = in.top) {
    in.top = e->next;
    FreeEntry(e);
  }
  gState.lexer.endOfInput = true;
}

void FreeInputFiles() {
  InputState& in = gState.input;
  PopAllInputs();
  CloseInputFiles();
  for (FileRecord* r = in.files; r;) {
    FileRecord* next = r->next;
    MemFreeT(&r->nameAsWritten);
    MemFreeT(&r->fullPath);
    MemFreeT(&r->modifiedText);
    MemFreeT(&r);
    r = next;
  }
  in = InputState{};
}

void StartInput(const char* modelPath) {
  PopAllInputs();
  gState.pp = PreprocessorState{};
  LexerState& lx = gState.lexer;
  lx = LexerState{};
  // Index 0 belongs to the chip assembly boilerplate; without it the model still gets 1.
  if (gState.input.nextFileIndex == 0)
    gState.input.nextFileIndex = 1;
  char path[kMaxPath];
  snprintf(path, sizeof path, "%s", modelPath);
  NormaliseSlashes(path);
  if (!PushInput(INPUT_FILE, path, nullptr, kNoName, SEARCH_MODEL))
    return;
  PushInput(INPUT_FILE, kSystemHeaderName, nullptr, kNoName, SEARCH_SYSTEM);
  OpenTypeLibraries();
}

bool PushInput(int kind, const char* name, MacroSegment* body, uint16_t nameId, int searchType) {
  InputState& in = gState.input;
  InputSource* e = static_cast<InputSource*>(MemAllocZero(sizeof(InputSource)));
  e->kind = kind;
  e->position.file = kNoFile;
  if (kind != INPUT_FILE) {
    if (in.top && in.top->kind == INPUT_FILE && in.current) {
      // Tokens of the macro report where it was used: the token just scanned.
      in.current->column = gState.lexer.position.column;
      in.current->line = gState.lexer.position.line;
    }
    e->macroName = nameId;
    e->segment = body;
    e->line = body && body->text ? body->text : "";
    e->lineLength = static_cast<int>(strlen(e->line));
    e->baseName = in.top ? in.top->baseName : nullptr;
    e->next = in.top;
    in.top = e;
    gState.lexer.endOfInput = false;
    return true;
  }
  e->savedRecord = in.current;
  char letter = searchType == SEARCH_MODEL ? 'A' : searchType == SEARCH_SYSTEM ? 'S' : 'I';
  FILE* fp = nullptr;
  const char* full = OpenOnSearchPath(name, searchType, true, &fp);
  FileRecord* record = nullptr;
  if (full) {
    record = RegisterInputFile(name, full, fp, letter);
    if (!record)
      fclose(fp);
  } else {
    ReportMessageArgs(MSG_SEVERE, 297, nullptr, letter == 'A' ? "source" : "include", name);
  }
  if (!record) {
    MemFreeT(&e);
    return false;
  }
  // The blocks are read straight into the entry's buffer: a buffer of stdio's own would only
  // add a copy, a stat of the file and reads of its own size.
  setvbuf(record->fp, nullptr, _IONBF, 0);
  // A file is read in large blocks, so that a model takes few reads; one smaller than a block
  // by its size is read whole, its end found by the same read (a file whose size is not known,
  // such as a pipe, shows 0).
  e->readSize = record->size != 0 && record->size < static_cast<uint32_t>(kInputBlock)
                    ? static_cast<int>(record->size) + 1
                    : kInputBlock;
  // Room for the terminator, and for the fast lane's reads of sixteen bytes at once.
  e->buffer = static_cast<char*>(MemAlloc(static_cast<uint32_t>(e->readSize) + 1 + kWideRead));
  e->buffer[0] = 0;
  e->line = e->buffer;
  e->record = record;
  e->baseName = record->baseName;
  e->position.file = record->index;
  e->next = in.top;
  in.top = e;
  in.current = record;
  gState.lexer.endOfInput = false;
  return true;
}

void PopInput() {
  InputState& in = gState.input;
  InputSource* e = in.top;
  if (!e)
    return;
  in.top = e->next;
  bool systemHeader = e->kind == INPUT_FILE && e->record && e->record->index == kSystemHeader;
  FreeEntry(e);
  if (systemHeader) {
    // The predefined input ends here: its scope's debug records are written (chip modes), the
    // model's file scope opens, and the length header is read before the model file goes on.
    SymbolState& st = gState.symbols;
    if (!InInterfaceMode() && st.writeScopeDebug && st.current)
      st.writeScopeDebug(st.current);
    PushScope(nullptr);
    PushInput(INPUT_FILE, kLengthHeaderName, nullptr, kNoName, SEARCH_SYSTEM);
  }
  if (!in.top)
    gState.lexer.endOfInput = true;
}

namespace {

/// After a backslash: true when the line end follows (a carriage return may come between),
/// which is then read; the backslash and the line end are a line continuation.
bool ContinuesLine(InputSource* e) {
  const char* rest = e->line + e->readIndex;
  int left = e->lineLength - e->readIndex;
  if (left >= 1 && rest[0] == '\n') {
    e->readIndex += 1;
    return true;
  }
  if (left >= 2 && rest[0] == '\r' && rest[1] == '\n') {
    e->readIndex += 2;
    return true;
  }
  if (left != 0 || e->kind != INPUT_FILE || !e->insideLine)
    return false;
  // The block ended right after the backslash: look at the next one.
  LexerState& lx = gState.lexer;
  bool saved = lx.inToken;
  lx.inToken = true;
  int next;
  int nextClass = GetChar(&next);
  lx.inToken = saved;
  if (nextClass == CC_NEWLINE)
    return true;
  InputSource* top = gState.input.top;
  if (next == '\r' && top == e && e->readIndex < e->lineLength && e->line[e->readIndex] == '\n') {
    ++e->readIndex;
    return true;
  }
  UngetChar(nextClass, next);
  return false;
}

/// Takes the top entry past the end of its line or macro segment: its next line, or off the
/// stack when it has none.
void AdvanceLine(InputSource* e) {
  bool more = e->kind == INPUT_FILE ? NextLine(e) : NextSegment(e);
  if (!more && gState.input.top == e)
    PopInput();
}

} // namespace

int GetChar(int* ch) {
  LexerState& lx = gState.lexer;
  InputState& in = gState.input;
  // A continued line is read as part of the line before: no directive check on it.
  const bool inToken = lx.inToken;
  auto give = [&](int c, int cls) {
    lx.inToken = inToken;
    *ch = c;
    return cls;
  };
  for (;;) {
    // A pushed-back character comes first, also one that the directive check of a line just
    // begun put back.
    if (lx.held) {
      lx.held = false;
      if (in.top)
        in.top->position.column = lx.heldColumn;
      return give(lx.heldChar, lx.heldClass);
    }
    InputSource* e = in.top;
    if (!e || StopReading()) {
      if (!e)
        lx.endOfInput = true;
      if (gState.pp.conditionalDepth > 0 && !lx.reportedOpenConditional && !e) {
        lx.reportedOpenConditional = true;
        ReportMessage(MSG_ERROR3, 255, &gState.pp.outermostConditional);
      }
      return give(0x04, CC_EOF);
    }
    if (e->readIndex >= e->lineLength) {
      // A directive that ended the skipping of a false conditional: the skipped token stream
      // ends here, before anything of the next line is read; a comment or continuation that
      // goes on over the line end is read on.
      if (lx.skipMode && gState.pp.skipLevel == 0 && !lx.inToken)
        return give('\n', CC_NEWLINE);
      AdvanceLine(e);
      continue;
    }
    int c = static_cast<unsigned char>(e->line[e->readIndex++]);
    int cls = CharClassOf(c);
    if (cls == CC_EOF && e->kind == INPUT_FILE) {
      // An end-of-file byte ends the file: the rest of it is not read.
      e->finished = true;
      e->lineLength = e->readIndex;
      continue;
    }
    lx.columnBefore = e->position.column;
    if (c == '\t') {
      int width = gState.session.tabWidth > 0 ? gState.session.tabWidth : 8;
      e->position.column = static_cast<uint16_t>((e->position.column + width) / width * width);
    } else {
      ++e->position.column;
    }
    if (cls == CC_BACKSLASH && ContinuesLine(e)) {
      lx.inToken = true;
      continue;
    }
    return give(c, cls);
  }
}

namespace {

/// Puts a character back, white space included.
void PutBack(int cls, int ch) {
  LexerState& lx = gState.lexer;
  InputSource* e = gState.input.top;
  if (e && e->readIndex > 0 &&
      static_cast<unsigned char>(e->line[e->readIndex - 1]) == static_cast<unsigned>(ch)) {
    --e->readIndex;
    e->position.column =
        ch == '\t' ? lx.columnBefore : static_cast<uint16_t>(e->position.column - 1);
    return;
  }
  if (lx.held) {
    if (!lx.endOfInput)
      ReportTrap(35);
    return;
  }
  lx.held = true;
  lx.heldChar = ch;
  lx.heldClass = cls;
  if (e) {
    lx.heldColumn = e->position.column;
    e->position.column = lx.columnBefore;
  }
}

} // namespace

void UngetChar(int cls, int ch) {
  if (cls == CC_EOF)
    return;
  if (cls == CC_SPACE && !gState.lexer.collectingMacro)
    return;
  PutBack(cls, ch);
}

bool NextLine(InputSource* entry) {
  LexerState& lx = gState.lexer;
  InputState& in = gState.input;
  if (gState.pp.includePending && !lx.inToken) {
    PushInclude();
    if (StopReading())
      return false;
    if (in.top != entry)
      return true; // the included file is read first
  }
  bool newLine;
  if (!ReadNextLine(entry, &newLine))
    return false;
  if (newLine && !lx.inToken && !lx.directiveScan)
    DirectiveCheck();
  if (gState.pp.skipLevel != 0 && !lx.skipMode && !lx.directiveScan && !lx.inToken)
    SkipFalseConditional();
  return true;
}

namespace {

// The character path's fast lanes. GetChar takes one character at a time with everything a
// character may need (a held character, the end of a line or of the input, continuations). The
// runs that make up most of a model, the rest of a name and the blanks between tokens, are
// taken here straight from the current line, as GetChar would take them, up to the first
// character that may need more; that one is left to GetChar.

/// The current line, when the characters after the read index can be taken directly.
InputSource* DirectLine() {
  const LexerState& lx = gState.lexer;
  InputSource* e = gState.input.top;
  if (lx.held || !e || e->readIndex >= e->lineLength || StopReading())
    return nullptr;
  return e;
}

/// The column after a character, as GetChar counts it.
uint16_t ColumnAfter(char c, uint16_t column) {
  if (c != '\t') [[likely]]
    return static_cast<uint16_t>(column + 1);
  int width = gState.session.tabWidth > 0 ? gState.session.tabWidth : 8;
  return static_cast<uint16_t>((column + width) / width * width);
}

/// GetChar for the characters that need more than their column, kept out of line so that the
/// fast lane that calls it stays small.
[[gnu::noinline]] int CharByGetChar(int* ch) {
  return GetChar(ch);
}

/// The next character, straight from the current line when it needs nothing but its column
/// (not a backslash, which may continue the line, nor an end-of-file byte); else by GetChar.
[[gnu::always_inline]] inline int NextChar(int* ch) {
  if (InputSource* e = DirectLine()) {
    char c = e->line[e->readIndex];
    int cls = CharClassOf(static_cast<unsigned char>(c));
    if (cls != CC_BACKSLASH && cls != CC_EOF) {
      gState.lexer.columnBefore = e->position.column;
      e->position.column = ColumnAfter(c, e->position.column);
      ++e->readIndex;
      *ch = static_cast<unsigned char>(c);
      return cls;
    }
  }
  return CharByGetChar(ch);
}

/// Appends the characters of the current line that continue a name to the token text. True
/// when the name ends on the line, before a character that GetChar would hand out as it stands;
/// that character is then left as GetChar and UngetChar would leave it: put back, or passed over
/// when it is white space that UngetChar drops.
bool TakeNameCharacters() {
  InputSource* e = DirectLine();
  if (!e)
    return false;
  LexerState& lx = gState.lexer;
  const char* from = e->line + e->readIndex;
  int left = e->lineLength - e->readIndex;
  int room = kMaxTokenText - lx.length;
  char* to = lx.text + lx.length;
  int n = 0;
  int cls = CC_EOF;
  while (n < left) {
    cls = CharClassOf(static_cast<unsigned char>(from[n]));
    if (!IsIdentifierClass(cls))
      break;
    if (n < room)
      to[n] = from[n];
    ++n;
  }
  if (n > room) { // the text is full: the rest goes through Append for message 1
    lx.length = kMaxTokenText;
    for (int i = room; i < n; ++i)
      Append(static_cast<unsigned char>(from[i]));
  } else {
    lx.length += n;
  }
  lx.text[lx.length] = 0;
  e->readIndex += n;
  uint16_t column = static_cast<uint16_t>(e->position.column + n);
  if (n > 0)
    lx.columnBefore = static_cast<uint16_t>(column - 1);
  e->position.column = column;
  if (n == left || cls == CC_BACKSLASH || cls == CC_EOF)
    return false; // the line ends, or the character may need more than one look
  lx.columnBefore = column;
  if (cls == CC_SPACE && !lx.collectingMacro) {
    e->position.column = ColumnAfter(from[n], column);
    ++e->readIndex;
  }
  return true;
}

/// Passes over the blanks and tabs that follow on the current line.
[[gnu::always_inline]] inline void SkipBlanksOnLine() {
  InputSource* e = DirectLine();
  if (!e)
    return;
  uint16_t column = e->position.column;
  uint16_t before = column;
  int i = e->readIndex;
  for (; i < e->lineLength && (e->line[i] == ' ' || e->line[i] == '\t'); ++i) {
    before = column;
    column = ColumnAfter(e->line[i], column);
  }
  if (i == e->readIndex)
    return;
  gState.lexer.columnBefore = before;
  e->readIndex = i;
  e->position.column = column;
}

/// Passes over the characters of the current line that a comment's loop would take one by one
/// without a decision: all but `stop`, the line end for a line comment (0 for a block comment,
/// where '*' and '/' stop), and those that may need more than their column. Appends them to
/// `comment`, when given, up to the bound of a token text. The last character passed, or 0.
int TakeCommentCharacters(int stop, std::string* comment) {
  InputSource* e = DirectLine();
  if (!e)
    return 0;
  const char* from = e->line + e->readIndex;
  int left = e->lineLength - e->readIndex;
  uint16_t column = e->position.column;
  uint16_t before = column;
  int n = 0;
  for (; n < left; ++n) {
    char c = from[n];
    int cls = CharClassOf(static_cast<unsigned char>(c));
    if (c == stop || (stop == 0 && (c == '*' || c == '/')) || cls == CC_BACKSLASH || cls == CC_EOF)
      break;
    before = column;
    column = ColumnAfter(c, column);
  }
  if (n == 0)
    return 0;
  if (comment && comment->size() < kMaxTokenText)
    comment->append(from, std::min<size_t>(n, kMaxTokenText - comment->size()));
  gState.lexer.columnBefore = before;
  e->readIndex += n;
  e->position.column = column;
  return static_cast<unsigned char>(from[n - 1]);
}

} // namespace

int SkipBlanksAndComments() {
  int c;
  for (;;) {
    SkipBlanksOnLine();
    int cls = GetChar(&c);
    if (cls == CC_SPACE)
      continue;
    if (cls == CC_SLASH && SkipComment())
      continue;
    UngetChar(cls, c);
    return cls;
  }
}

namespace {

/// After the "/*" of a block comment: a comment that ends on its line, with no "/*" inside it and
/// no character that needs GetChar, is passed over at once, as SkipComment's loop would pass it
/// (nothing to report, so its text is not kept); true. False with nothing read otherwise.
bool SkipCommentOnLine() {
  InputSource* e = DirectLine();
  if (!e)
    return false;
  uint16_t column = e->position.column;
  uint16_t before;
  int after = CommentEndOnLine(reinterpret_cast<const unsigned char*>(e->line), e->readIndex,
                               e->lineLength, &column, &before);
  if (after < 0)
    return false;
  gState.lexer.columnBefore = before;
  e->readIndex = after;
  e->position.column = column;
  return true;
}

} // namespace

int SkipComment() {
  LexerState& lx = gState.lexer;
  int c;
  int cls = GetChar(&c);
  if (c == '*' && SkipCommentOnLine())
    return 1;
  if (c == '*') {
    bool saved = lx.inToken;
    lx.inToken = true;
    std::string comment = "/*";
    bool warned = false;
    int previous = 0;
    for (;;) {
      if (int last = TakeCommentCharacters(0, &comment))
        previous = last;
      cls = GetChar(&c);
      if (cls == CC_EOF) {
        if (!Quiet()) {
          ReportMessage(MSG_ERROR3, 6, nullptr);
          ReportDetail(283, comment.c_str());
        }
        break;
      }
      if (comment.size() < kMaxTokenText)
        comment += static_cast<char>(c);
      if (previous == '*' && c == '/')
        break;
      if (previous == '/' && c == '*' && !warned && !Quiet()) {
        warned = true;
        SourcePosition at = CurrentInputPosition();
        ReportMessage(MSG_WARNING, 7, &at);
        if (WarningDetails(7))
          ReportDetail(283, comment.c_str());
      }
      previous = c == '*' && previous == '/' ? 0 : c;
    }
    lx.inToken = saved;
    return 1;
  }
  if (c == '/') {
    while (cls != CC_NEWLINE && cls != CC_EOF) {
      TakeCommentCharacters('\n', nullptr);
      cls = GetChar(&c);
    }
    UngetChar(cls, c);
    return 1;
  }
  // No comment: the '/' stands alone, and a blank after it must still part it from what
  // follows ("/ *p" is no comment, "/ =" no operator).
  if (cls != CC_EOF)
    PutBack(cls, c);
  return 0;
}

namespace {

/// Puts back the character that ended the digits of an escape. Inside a literal a blank is part
/// of the text, so it goes back too (UngetChar would drop it).
void UngetAfterEscape(int cls, int ch) {
  if (cls != CC_EOF)
    PutBack(cls, ch);
}

/// Reads an escape sequence after its backslash; its value. With `asWritten` (character
/// constants) the characters read go into the token text as they stand.
int ReadEscape(bool asWritten) {
  LexerState& lx = gState.lexer;
  int c;
  int cls = GetChar(&c);
  if (asWritten && cls != CC_NEWLINE && cls != CC_EOF)
    Append(c);
  if (lx.rawString && !asWritten) {
    Append('\\');
    if (cls == CC_NEWLINE || cls == CC_EOF) {
      UngetChar(cls, c);
      return '\\';
    }
    return c;
  }
  switch (c) {
  case 'a':
    return 7;
  case 'b':
    return 8;
  case 'f':
    return 12;
  case 'n':
    return 10;
  case 'r':
    return 13;
  case 't':
    return 9;
  case 'v':
    return 11;
  default:
    break;
  }
  if (c == 'x' || c == 'X') {
    unsigned value = 0;
    bool big = false;
    int d;
    int dcls = GetChar(&d);
    while (IsHexDigitClass(dcls)) {
      if (asWritten)
        Append(d);
      value = value * 16 + static_cast<unsigned>(HexDigitValue(d));
      if (value > 255)
        big = true;
      value &= 0xFFFF;
      dcls = GetChar(&d);
    }
    UngetAfterEscape(dcls, d);
    if (big && !Quiet()) {
      SourcePosition at = CurrentInputPosition();
      ReportMessage(MSG_WARNING, 232, &at);
    }
    return static_cast<int>(value & 0xFF);
  }
  if (c >= '0' && c <= '7') {
    int value = c - '0';
    for (int i = 1; i < 3; ++i) {
      int d;
      int dcls = GetChar(&d);
      if (d < '0' || d > '7') {
        UngetAfterEscape(dcls, d);
        break;
      }
      if (asWritten)
        Append(d);
      value = value * 8 + (d - '0');
    }
    return value & 0xFF;
  }
  if (cls == CC_NEWLINE || cls == CC_EOF) {
    UngetChar(cls, c);
    return '\\';
  }
  return c;
}

/// Warning 2 for an invalid character inside a literal; the character is kept.
void InvalidInLiteral(int c) {
  if (Quiet())
    return;
  SourcePosition at = CurrentInputPosition();
  ReportMessage(MSG_WARNING, 2, &at);
  if (WarningDetails(2))
    ReportDetail(281, c);
}

/// Warning 2 for an invalid character between tokens; the character is dropped.
void InvalidCharacter(int c) {
  if (Quiet())
    return;
  SourcePosition at = CurrentInputPosition();
  ReportMessage(MSG_WARNING, 2, &at);
  if (!WarningDetails(2))
    return;
  if (c == '`')
    ReportDetail(278);
  else if (c < 0x20 || c == 0x7F)
    ReportDetail(280, c);
  else
    ReportDetail(279, c);
}

/// A character constant after its opening quote.
int ScanCharConstant() {
  LexerState& lx = gState.lexer;
  lx.inToken = true;
  Append('\'');
  int count = 0;
  unsigned value = 0;
  int c;
  for (;;) {
    int cls = GetChar(&c);
    if (cls == CC_NEWLINE || cls == CC_EOF) {
      UngetChar(cls, c);
      if (!Quiet())
        ReportMessage(MSG_ERROR3, 294, &lx.position);
      break;
    }
    if (c == '\'') {
      Append(c);
      break;
    }
    int v = c;
    if (cls == CC_BACKSLASH) {
      Append(c);
      v = ReadEscape(true);
    } else {
      if (cls == CC_INVALID)
        InvalidInLiteral(c);
      Append(c);
    }
    if (count == 0)
      value = static_cast<unsigned>(v) & 0xFF;
    ++count;
  }
  lx.inToken = false;
  if (count > 1 && !Quiet()) {
    ReportMessage(MSG_ERROR3, 8, &lx.position);
    ReportDetail(277, lx.text);
  }
  lx.value = value;
  lx.constantFlags = 0;
  return TK_CONSTANT;
}

/// A string literal after its opening quote; the text holds its characters, escapes replaced.
int ScanString() {
  LexerState& lx = gState.lexer;
  lx.inToken = true;
  int c;
  for (;;) {
    int cls = GetChar(&c);
    if (cls == CC_NEWLINE || cls == CC_EOF) {
      UngetChar(cls, c);
      if (!Quiet()) {
        ReportMessage(MSG_ERROR3, 9, &lx.position);
        ReportDetail(282, lx.text);
      }
      break;
    }
    if (c == '"')
      break;
    if (cls == CC_BACKSLASH) {
      int v = ReadEscape(false);
      Append(v);
      continue;
    }
    if (cls == CC_INVALID)
      InvalidInLiteral(c);
    Append(c);
  }
  lx.inToken = false;
  lx.value = 0;
  return TK_STRING;
}

/// The rest of a floating constant, which the language refuses: message 3, read as ';'.
int ScanFloating(int cls, int c) {
  LexerState& lx = gState.lexer;
  bool badExponent = false;
  while (IsDigitClass(cls)) {
    Append(c);
    cls = GetChar(&c);
  }
  if (c == '.') {
    Append(c);
    cls = GetChar(&c);
    while (IsDigitClass(cls)) {
      Append(c);
      cls = GetChar(&c);
    }
  }
  if (cls == CC_LOWER_E) {
    Append(c);
    cls = GetChar(&c);
    if (c == '+' || c == '-') {
      Append(c);
      cls = GetChar(&c);
    }
    if (!IsDigitClass(cls))
      badExponent = true;
    while (IsDigitClass(cls)) {
      Append(c);
      cls = GetChar(&c);
    }
  }
  if (cls == CC_F) {
    Append(c);
    cls = GetChar(&c);
  }
  UngetChar(cls, c);
  if (!Quiet()) {
    if (badExponent)
      ReportMessage(MSG_ERROR3, 290, &lx.position);
    ReportMessage(MSG_SEVERE, 3, &lx.position);
  }
  return TK_SEMI;
}

/// An integer constant from its first digit.
int ScanNumber(int cls, int c) {
  LexerState& lx = gState.lexer;
  uint64_t value = 0;
  bool overflow = false;
  int base = 10;
  auto add = [&](int digit) {
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFull) {
      overflow = true;
      value &= 0xFFFFFFFFull;
    }
  };
  lx.constantFlags = c != '0' ? 2 : 0;
  Append(c);
  if (c != '0') {
    add(c - '0');
    cls = NextChar(&c);
    while (IsDigitClass(cls)) {
      Append(c);
      add(c - '0');
      cls = NextChar(&c);
    }
    if (c == '.' || cls == CC_LOWER_E || cls == CC_F)
      return ScanFloating(cls, c);
  } else {
    cls = NextChar(&c);
    if (cls == CC_X) {
      base = 16;
      Append(c);
      cls = NextChar(&c);
      int digits = 0;
      while (IsHexDigitClass(cls)) {
        Append(c);
        add(HexDigitValue(c));
        ++digits;
        cls = NextChar(&c);
      }
      if (digits == 0 && !Quiet())
        ReportMessage(MSG_ERROR3, 292, &lx.position);
    } else if (cls == CC_B) {
      base = 2;
      Append(c);
      cls = NextChar(&c);
      int digits = 0;
      bool bad = false;
      while (IsDigitClass(cls)) {
        Append(c);
        if (c > '1')
          bad = true;
        add((c - '0') & 1);
        ++digits;
        cls = NextChar(&c);
      }
      if (!Quiet() && bad)
        ReportMessage(MSG_ERROR3, 291, &lx.position);
      else if (!Quiet() && digits == 0)
        ReportMessage(MSG_ERROR3, 309, &lx.position);
    } else {
      base = 8;
      bool bad = false;
      while (IsDigitClass(cls)) {
        Append(c);
        if (c > '7')
          bad = true;
        add(c - '0');
        cls = NextChar(&c);
      }
      if (c == '.' || cls == CC_LOWER_E || cls == CC_F)
        return ScanFloating(cls, c);
      if (bad && !Quiet())
        ReportMessage(MSG_ERROR3, 293, &lx.position);
    }
  }
  // Suffixes: U and L, each at most once, in either order.
  bool seenU = false, seenL = false;
  while ((cls == CC_U && !seenU) || (cls == CC_L && !seenL)) {
    if (cls == CC_U) {
      seenU = true;
      lx.constantFlags |= 32;
    } else {
      seenL = true;
      lx.constantFlags |= 8;
    }
    Append(c);
    cls = NextChar(&c);
  }
  UngetChar(cls, c);
  if (overflow && !Quiet())
    ReportMessageArgs(MSG_ERROR, 295, &lx.position, lx.text);
  lx.value = static_cast<uint32_t>(value);
  return TK_CONSTANT;
}

int WordByLookup(uint32_t hash, uint64_t head);

/// Whether a word may name a library type: every library type's name (SNVT..., UNVT..., SCPT...,
/// UCPT...) begins with S or U. Tested before the call of NamesLibraryType, which most words
/// without a symbol would make for nothing.
inline bool MayNameLibraryType(const char* text) {
  return text[0] == 'S' || text[0] == 'U';
}

static_assert(sizeof(LexerState::text) >= PaddedRoom(kMaxTokenText),
              "a word in the token text can be looked up word by word");

/// A word after its first character: 125 in directive lines, else a macro call, a keyword, a
/// type name or an identifier; 0 when a macro was expanded and scanning starts again.
int ScanWord(int cls, int c) {
  LexerState& lx = gState.lexer;
  for (;;) {
    if (lx.length < kMaxTokenText) { // the common case of Append, without its call
      lx.text[lx.length++] = static_cast<char>(c);
      lx.text[lx.length] = 0;
    } else {
      Append(c);
    }
    if (TakeNameCharacters())
      break;
    cls = GetChar(&c);
    if (!IsIdentifierClass(cls)) {
      UngetChar(cls, c);
      break;
    }
  }
  lx.inToken = false; // a macro call may go on over the next lines, directives included
  if (lx.directiveScan || lx.skipMode)
    return TK_LOOKUP;
  size_t length = static_cast<size_t>(lx.length);
  return WordByLookup(HashWord(lx.text, length), PaddedHead(lx.text, length));
}

/// The word in the token text from its slot in the word index on (`word`, null for a text the
/// index does not hold; `hash` its HashWord), read up to the character after it: a macro call
/// (TK_FAILED once expanded), a keyword, a type name or an identifier (the hidden aliases
/// without their '_'), a new name interned.
[[gnu::noinline]] int WordAfterLookup(const WordSlot* word, uint32_t hash) {
  LexerState& lx = gState.lexer;
  size_t length = static_cast<size_t>(lx.length);
  const NameEntry* names = gState.pool.table;
  if (word && word->name && names[word->name - 1].namespaceKind == NS_MACRO &&
      ExpandMacro(static_cast<uint16_t>(word->name - 1)))
    return TK_FAILED;
  if (word && word->keyword) {
    const KeywordEntry& keyword = kKeywordTable[word->keyword - 1];
    lx.value = keyword.value;
    return static_cast<int>(keyword.tokenClass);
  }
  if (gState.symbols.hiddenInForce) {
    for (const char* alias : kHiddenAliases)
      if (strcmp(lx.text, alias) == 0) {
        lx.text[--lx.length] = 0;
        length = static_cast<size_t>(lx.length);
        hash = HashWord(lx.text, length);
        word = FindWordIn(gState.pool, lx.text, length, hash);
        break;
      }
  }
  if (word && word->name) { // a name seen before: its entry tells a type name
    uint16_t id = static_cast<uint16_t>(word->name - 1);
    lx.value = id;
    const NameEntry& entry = names[id];
    if (entry.namespaceKind == NS_TYPE_NAME)
      return TK_TYPENAME;
    if (!entry.newest && MayNameLibraryType(lx.text) && NamesLibraryType(lx.text))
      return LookupLibraryType();
    return TK_IDENTIFIER;
  }
  // A new name: no kind and no symbol yet.
  uint16_t id = InternWord(lx.text, length, hash);
  lx.value = id;
  if (id != kNoName && MayNameLibraryType(lx.text) && NamesLibraryType(lx.text))
    return LookupLibraryType();
  return TK_IDENTIFIER;
}

/// WordAfterLookup of the word in the token text (`hash` its HashWord, `head` its PaddedHead).
int WordByLookup(uint32_t hash, uint64_t head) {
  const LexerState& lx = gState.lexer;
  return WordAfterLookup(
      FindWordHead(gState.pool, lx.text, static_cast<size_t>(lx.length), hash, head), hash);
}

/// An operator that the keyword table holds: its class and value.
[[gnu::noinline]] int LookedUpOperator() {
  LexerState& lx = gState.lexer;
  uint16_t value = 0;
  int code = LookupKeyword(lx.text, &value);
  lx.value = value;
  return code;
}

} // namespace

namespace {

// The scanning automaton of the operators. A state is the index of its first entry in
// kTransitions; its entries are sorted by class and end with a default entry (kAnyClass). A
// matching entry takes the character; the default leaves it to be read again. States from
// kFinal on are final: the token code is the state minus kFinal (125: look the text up in the
// keyword table). The start table sends the other classes to their scanning routines.
constexpr uint16_t kFinal = 201;
constexpr uint16_t F(int code) {
  return static_cast<uint16_t>(kFinal + code);
}
constexpr uint8_t kAnyClass = 0xFF;
constexpr uint16_t kFloating = 400; // a '.' before a digit: a floating constant
constexpr uint16_t kNumber = 401, kWord = 402, kCharConstant = 403, kString = 404, kInvalid = 405,
                   kEndOfFile = 406;

struct Transition {
  uint8_t cls;
  uint16_t next;
};

enum OperatorState : uint16_t {
  S_EQUAL = 0,
  S_BANG = 2,
  S_AMP = 4,
  S_BAR = 7,
  S_CARET = 10,
  S_PLUS = 12,
  S_MINUS = 15,
  S_STAR = 19,
  S_SLASH = 21,
  S_PERCENT = 23,
  S_LESS = 25,
  S_LESS2 = 28,
  S_GREATER = 30,
  S_GREATER2 = 33,
  S_COLON = 35,
  S_DOT = 37,
  S_DOT2 = 43
};

// Keep each state's entries at the index its OperatorState names.
constexpr Transition kTransitions[] = {
    {CC_EQUAL, F(TK_LOOKUP)}, {kAnyClass, F(TK_ASSIGN)},                           // =  ==
    {CC_EQUAL, F(TK_LOOKUP)}, {kAnyClass, F(TK_NOT)},                              // !  !=
    {CC_AMP, F(TK_ANDAND)},   {CC_EQUAL, F(TK_LOOKUP)},   {kAnyClass, F(TK_AND)},  // & && &=
    {CC_EQUAL, F(TK_LOOKUP)}, {CC_BAR, F(TK_OROR)},       {kAnyClass, F(TK_OR)},   // | |= ||
    {CC_EQUAL, F(TK_LOOKUP)}, {kAnyClass, F(TK_XOR)},                              // ^  ^=
    {CC_EQUAL, F(TK_LOOKUP)}, {CC_PLUS, F(TK_LOOKUP)},    {kAnyClass, F(TK_PLUS)}, // + += ++
    {CC_EQUAL, F(TK_LOOKUP)}, {CC_MINUS, F(TK_LOOKUP)},   {CC_GREATER, F(TK_ARROW)},
    {kAnyClass, F(TK_MINUS)},                                                        // - -= -- ->
    {CC_EQUAL, F(TK_LOOKUP)}, {kAnyClass, F(TK_STAR)},                               // *  *=
    {CC_EQUAL, F(TK_LOOKUP)}, {kAnyClass, F(TK_SLASH)},                              // /  /=
    {CC_EQUAL, F(TK_LOOKUP)}, {kAnyClass, F(TK_PERCENT)},                            // %  %=
    {CC_EQUAL, F(TK_LOOKUP)}, {CC_LESS, S_LESS2},         {kAnyClass, F(TK_LOOKUP)}, // < <= <<
    {CC_EQUAL, F(TK_LOOKUP)}, {kAnyClass, F(TK_LOOKUP)},                             // << <<=
    {CC_EQUAL, F(TK_LOOKUP)}, {CC_GREATER, S_GREATER2},   {kAnyClass, F(TK_LOOKUP)}, // > >= >>
    {CC_EQUAL, F(TK_LOOKUP)}, {kAnyClass, F(TK_LOOKUP)},                             // >> >>=
    {CC_COLON, F(TK_SCOPE)},  {kAnyClass, F(TK_COLON)},                              // :  ::
    {CC_DOT, S_DOT2},         {CC_ZERO, kFloating},       {CC_ONE, kFloating},
    {CC_OCTAL, kFloating},    {CC_DIGIT89, kFloating},    {kAnyClass, F(TK_DOT)}, // . .. .5
    {CC_DOT, F(TK_ELLIPSIS)}, {kAnyClass, F(TK_DOTDOT)},                          // .. ...
};
static_assert(sizeof kTransitions / sizeof *kTransitions == S_DOT2 + 2u, "state offsets");
static_assert(sizeof kTransitions / sizeof *kTransitions < kFinal, "states below the finals");

/// The steps of the operator automaton by state and class, made from kTransitions: the state a
/// character of the class takes the automaton to, or, with kPutBack set, the state it ends in
/// without taking it (the state's default). One load where the entries would be scanned.
constexpr uint16_t kPutBack = 0x8000;
constexpr int kTransitionCount = sizeof kTransitions / sizeof *kTransitions;
struct OperatorSteps {
  uint16_t next[kTransitionCount][CC_COUNT]; // rows by entry index; a state's is its first's
};
constexpr OperatorSteps MakeOperatorSteps() {
  OperatorSteps t{};
  for (int state = 0; state < kTransitionCount; ++state)
    for (int cls = 0; cls < CC_COUNT; ++cls) {
      // As the scan of the entries goes: every state's entries end with its default.
      const Transition* entry = &kTransitions[state];
      while (entry->cls < cls)
        ++entry;
      if (entry->cls == cls) {
        t.next[state][cls] = entry->next;
        continue;
      }
      while (entry->cls != kAnyClass)
        ++entry;
      t.next[state][cls] = static_cast<uint16_t>(entry->next | kPutBack);
    }
  return t;
}
constexpr OperatorSteps kOperatorSteps = MakeOperatorSteps();

/// kOperatorSteps as the fast lane reads them: a backslash and an end-of-file byte, which the
/// character path must read, step to kFloating, which the lane leaves to it as well.
constexpr OperatorSteps MakeLaneOperatorSteps() {
  OperatorSteps t = kOperatorSteps;
  for (auto& row : t.next) {
    row[CC_BACKSLASH] = kFloating;
    row[CC_EOF] = kFloating;
  }
  return t;
}
constexpr OperatorSteps kLaneOperatorSteps = MakeLaneOperatorSteps();

constexpr uint16_t StartOf(int cls) {
  switch (cls) {
  case CC_SEMI:
    return F(TK_SEMI);
  case CC_LBRACE:
    return F(TK_LBRACE);
  case CC_RBRACE:
    return F(TK_RBRACE);
  case CC_COMMA:
    return F(TK_COMMA);
  case CC_QUESTION:
    return F(TK_QUESTION);
  case CC_LPAREN:
    return F(TK_LPAREN);
  case CC_RPAREN:
    return F(TK_RPAREN);
  case CC_LBRACKET:
    return F(TK_LBRACKET);
  case CC_RBRACKET:
    return F(TK_RBRACKET);
  case CC_TILDE:
    return F(TK_TILDE);
  case CC_EQUAL:
    return S_EQUAL;
  case CC_BANG:
    return S_BANG;
  case CC_AMP:
    return S_AMP;
  case CC_BAR:
    return S_BAR;
  case CC_CARET:
    return S_CARET;
  case CC_PLUS:
    return S_PLUS;
  case CC_MINUS:
    return S_MINUS;
  case CC_STAR:
    return S_STAR;
  case CC_SLASH:
    return S_SLASH;
  case CC_PERCENT:
    return S_PERCENT;
  case CC_LESS:
    return S_LESS;
  case CC_GREATER:
    return S_GREATER;
  case CC_COLON:
    return S_COLON;
  case CC_DOT:
    return S_DOT;
  case CC_SQUOTE:
    return kCharConstant;
  case CC_DQUOTE:
    return kString;
  case CC_EOF:
    return kEndOfFile;
  default:
    break;
  }
  if (cls >= CC_ZERO && cls <= CC_DIGIT89)
    return kNumber;
  if (cls == CC_UNDERSCORE || (cls >= CC_HEX_LETTER && cls <= CC_LETTER))
    return kWord; // a letter or '_'

  return kInvalid;
}

struct StartTable {
  uint16_t states[CC_COUNT];
};
constexpr StartTable MakeStartTable() {
  StartTable t{};
  for (int cls = 0; cls < CC_COUNT; ++cls)
    t.states[cls] = StartOf(cls);
  return t;
}
constexpr StartTable kStart = MakeStartTable();

constexpr uint16_t kBlank = 407; // the fast lane's start state of blanks and line feeds

/// The fast lane's start state of every byte value: its class's, or kBlank for a blank or a line
/// feed, so that one load tells what a token or the gap before it is. (Made when the library is
/// loaded, from the class table of the keyword file.)
struct ByteStartTable {
  uint16_t states[256];
};
const ByteStartTable kByteStart = [] {
  ByteStartTable t{};
  for (int c = 0; c < 256; ++c) {
    int cls = CharClassOf(c);
    t.states[c] = cls == CC_SPACE || cls == CC_NEWLINE ? kBlank : kStart.states[cls];
  }
  return t;
}();

/// Runs the operator automaton from `state` after its first character; the token code.
int ScanOperator(uint16_t state) {
  while (state < kFinal) {
    int c;
    int cls = NextChar(&c);
    uint16_t step = kOperatorSteps.next[state][cls];
    if ((step & kPutBack) || cls == CC_EOF) {
      UngetChar(cls, c);
      state = static_cast<uint16_t>(step & ~kPutBack);
      break;
    }
    if (step == kFloating)
      return ScanFloating(cls, c);
    Append(c);
    state = step;
  }
  int code = state - kFinal;
  return code == TK_LOOKUP ? LookedUpOperator() : code;
}

// The token loop's fast lane. Most tokens of a model are names, operators and plain constants
// standing whole on their line, and need nothing of the character path but a class and a
// column per character. ScanOnLine reads those straight from the current line through a local
// index, and leaves everything else (a comment, a literal, a backslash, an end-of-file byte, an
// invalid character, a token that the end of a block cuts, a held character, the reading modes
// of directives, skipped text and macro arguments) to the character path with its first
// character unread. Both leave the read index, the columns and the token fields as GetChar and
// UngetChar would, so that either may read any token.
//
// A run needs no end check per character: each line ends in, or is followed by, a character
// that is neither a blank nor a name character (its line feed, the NUL after a block or a macro
// text, or the end-of-file byte that cut it), so one check of where a run stopped is enough.

constexpr int kSlowToken = -1; // ScanOnLine: the next token is the character path's
constexpr int kScanAgain = -2; // ScanOnLine: a macro was expanded, scanning starts again
constexpr int kLineEnd = -3;   // ScanLineToken: the line holds no further token

/// WordAfterLookup as the fast lane hands it on: kScanAgain for an expanded macro.
[[gnu::noinline]] int LaneWordAfterLookup(const WordSlot* word, uint32_t hash) {
  int code = WordAfterLookup(word, hash);
  return code == TK_FAILED ? kScanAgain : code;
}

/// WordByLookup of the token text as the fast lane hands it on.
[[gnu::noinline]] int LaneWordByLookup() {
  const LexerState& lx = gState.lexer;
  const size_t length = static_cast<size_t>(lx.length);
  int code = WordByLookup(HashPaddedWord(lx.text, length), PaddedHead(lx.text, length));
  return code == TK_FAILED ? kScanAgain : code;
}

/// The fast lane's word in the token text, of `length` characters, fewer than eight (`hash` its
/// HashWord, `head` its PaddedHead), as WordByLookup tells it while no hidden aliases are in
/// force; kScanAgain for an expanded macro. The words that need nothing but their slot's head
/// and their name's entry, most words of a model, are told inline; every other leaves in tail
/// position, so that the fast lane calls nothing on its way.
[[gnu::always_inline]] inline int WordToken(uint32_t hash, uint64_t head, size_t length) {
  LexerState& lx = gState.lexer;
  const WordSlot* word = FindWordHead(gState.pool, lx.text, length, hash, head);
  if (!word)
    return LaneWordAfterLookup(word, hash);
  if (word->name) {
    const NameEntry& entry = gState.pool.table[word->name - 1];
    if (entry.namespaceKind == NS_MACRO)
      return LaneWordAfterLookup(word, hash);
    if (!word->keyword) {
      lx.value = static_cast<uint16_t>(word->name - 1);
      if (entry.namespaceKind == NS_TYPE_NAME)
        return TK_TYPENAME;
      if (!entry.newest && MayNameLibraryType(lx.text))
        return LaneWordAfterLookup(word, hash);
      return TK_IDENTIFIER;
    }
  }
  const KeywordEntry& keyword = kKeywordTable[word->keyword - 1];
  lx.value = keyword.value;
  return static_cast<int>(keyword.tokenClass);
}

/// Whether the fast lane may read: not while a directive line, a false conditional or a macro's
/// arguments are read, where words, line ends and blanks mean more.
bool FastLaneOpen(const LexerState& lx) {
  static_assert(offsetof(LexerState, directiveScan) == offsetof(LexerState, held) + 1 &&
                    offsetof(LexerState, skipMode) == offsetof(LexerState, held) + 2 &&
                    offsetof(LexerState, collectingMacro) == offsetof(LexerState, held) + 3,
                "the four flags stand side by side");
  uint32_t closed; // held, directiveScan, skipMode and collectingMacro, all false as 0
  memcpy(&closed, &lx.held, sizeof closed);
  return closed == 0;
}

/// The fast lane's view of the top entry's current line, held in locals while a token is read
/// from it. The line's length, the column and the entry's kind are read from the entry where a
/// token needs them: held in registers for the whole token, they would take callee-saved ones.
struct LaneLine {
  const unsigned char* line; // the line
};

/// Whether the entry is a file's: its line lies in the block buffer, which has room for reads of
/// sixteen bytes at once after its bytes (a macro text is read so only far enough from its end),
/// and its tokens have the file's position.
inline bool InFile(const InputSource* e) {
  return e->kind == INPUT_FILE;
}

#if defined(__SSE2__)
/// For each of sixteen bytes, whether it continues a name (a letter, a digit or '_', as
/// kNameCharacters has it): bit k for byte k.
inline unsigned NameCharacterMask(__m128i bytes) {
  // A byte b is in [low, low + count) when b - low, as an unsigned byte, is below count: moved
  // by 0x80, a signed compare tells it. A letter of either case is one once its 0x20 bit is set.
  auto inRange = [](__m128i b, char low, int count) {
    __m128i moved = _mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(0x80 - low)));
    return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + count)));
  };
  __m128i letters = inRange(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 26);
  __m128i digits = inRange(bytes, '0', 10);
  __m128i underscores = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letters, digits), underscores)));
}
#endif

#if defined(__SSE2__)
using WideBytes = __m128i; // sixteen bytes of a line, read at once
#else
struct WideBytes {};
#endif

/// The length of the name that starts at `from`, when it is shorter than sixteen characters,
/// found in the sixteen bytes there at once, with no branch per character; those bytes in
/// `bytes` and copied to `to`. kWideRead for a longer name, and 0 everywhere without the vector
/// unit: the byte loop reads it.
[[gnu::always_inline]] inline int ScanNameWide(const unsigned char* from, char* to,
                                               WideBytes* bytes) {
#if defined(__SSE2__)
  *bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), *bytes);
  return __builtin_ctz(~NameCharacterMask(*bytes)); // bit 16 of the complement is always set
#else
  (void)from, (void)to, (void)bytes;
  return 0;
#endif
}

/// The PaddedHead of a name of `n` characters, fewer than eight, from the bytes ScanNameWide read.
inline uint64_t WideHead(WideBytes bytes, size_t n) {
#if defined(__SSE2__)
  return FirstBytes(static_cast<uint64_t>(_mm_cvtsi128_si64(bytes)), n);
#else
  (void)bytes, (void)n;
  return 0; // ScanNameWide reads no name
#endif
}

/// For every byte value, whether it keeps a plain constant's digits before it from being the
/// whole token: 1 where it goes on the constant in any form (a digit, '.', an exponent or a
/// suffix letter) or needs the character path (a backslash, an end-of-file byte), 2 where it
/// does so after a lone 0 (a base's letter). (Made when the library is loaded, from the class
/// table of the keyword file.)
struct NumberFollowerTable {
  uint8_t blocks[256];
};
constexpr uint8_t kBlocksAny = 1, kBlocksZero = 2;
const NumberFollowerTable kNumberFollowers = [] {
  NumberFollowerTable t{};
  for (int c = 0; c < 256; ++c) {
    int cls = CharClassOf(c);
    if (IsDigitClass(cls) || c == '.' || cls == CC_LOWER_E || cls == CC_F || cls == CC_U ||
        cls == CC_L || cls == CC_BACKSLASH || cls == CC_EOF)
      t.blocks[c] = kBlocksAny;
    else if (cls == CC_X || cls == CC_B)
      t.blocks[c] = kBlocksZero;
  }
  return t;
}();

/// The length of the constant from `i`, decimal digits or a lone 0, when it ends on its line
/// before a character that cannot continue it, with its value; 0 leaves it to ScanNumber (other
/// bases, suffixes, floating forms, values that may not fit, a line that the block end cuts).
[[gnu::always_inline]] inline int PlainNumber(const unsigned char* line, int i, int end,
                                              uint32_t* value) {
  constexpr int kSafeDigits = 9; // any nine decimal digits fit in 32 bits
  int j = i + 1;
  uint32_t v = static_cast<uint32_t>(line[i] - '0');
  if (v != 0)
    while (IsDigitClass(CharClassOf(line[j])) && j - i < kSafeDigits)
      v = v * 10 + static_cast<uint32_t>(line[j++] - '0');
  if (j >= end ||
      (kNumberFollowers.blocks[line[j]] & (v == 0 ? kBlocksAny | kBlocksZero : kBlocksAny)))
    return 0;
  *value = v;
  return j - i;
}

constexpr int kNoLookAhead = -1; // EndToken: no character was read after the token

/// Ends a token of the fast lane that takes the characters from `i` to before `j` of the top
/// entry's line: its text's end, length and position (only once the token is sure to be the fast
/// lane's), and the read index and columns after it. With `nextClass`, the class of the
/// character at `j`, that character was read and put back, or dropped when it is a blank. The other
/// fields are left: the value and the constant's flags are read only of the tokens that set them
/// (words, constants, operators looked up), and the text's length flag only while the character
/// path reads a token, which clears it first. Without `kMayTab` the caller has made sure that a
/// blank dropped is not a tab, whose column would take a division (and the registers for it).
template <bool kMayTab = true>
[[gnu::always_inline]] inline void EndToken(LexerState& lx, InputSource* e, const LaneLine& at,
                                            int i, int j, int nextClass = kNoLookAhead) {
  const unsigned char* line = at.line;
  const int n = j - i;
  lx.text[n] = 0;
  lx.length = n;
  uint16_t column = e->position.column;
  const uint16_t first = static_cast<uint16_t>(column + 1);
  lx.position = InFile(e) ? SourcePosition{e->position.file, first, e->position.line}
                          : MacroUsePosition(); // the entry is macro text
  column = static_cast<uint16_t>(column + n);   // no token character is a tab
  if (nextClass != kNoLookAhead) {
    lx.columnBefore = column;
    if (nextClass == CC_SPACE) { // UngetChar drops a blank
      column = kMayTab ? ColumnAfter(static_cast<char>(line[j]), column)
                       : static_cast<uint16_t>(column + 1);
      ++j;
    }
  } else {
    lx.columnBefore = static_cast<uint16_t>(column - 1);
  }
  e->readIndex = j;
  e->position.column = column;
}

/// The word of the fast lane that takes the characters from `i` to before `j` of the top entry's
/// line, in the token text: its token, once what follows it shows that it ends there; else
/// kSlowToken, with nothing read. Out of line, with the word's hash from its text: for a word
/// that a tab follows or that the wide scan did not read.
[[gnu::noinline]] int WordOutOfLine(InputSource* e, LaneLine at, int i, int j) {
  LexerState& lx = gState.lexer;
  int stop = CharClassOf(at.line[j]);
  if (j >= e->lineLength || stop == CC_BACKSLASH || stop == CC_EOF)
    return kSlowToken;
  EndToken(lx, e, at, i, j, stop);
  lx.inToken = false;
  return LaneWordByLookup();
}

/// WordOutOfLine for a word that ScanNameWide read into the token text (`bytes` what it read).
/// A word of fewer than eight characters is hashed from its bytes and looked up inline once its
/// fields are written, so that only the bytes and its length are held over them.
[[gnu::always_inline]] inline int EndWord(LexerState& lx, InputSource* e, const LaneLine& at, int i,
                                          int j, WideBytes bytes) {
  int stop = CharClassOf(at.line[j]);
  if (j >= e->lineLength || stop == CC_BACKSLASH || stop == CC_EOF)
    return kSlowToken;
  if (at.line[j] == '\t')
    return WordOutOfLine(e, at, i, j);
  EndToken<false>(lx, e, at, i, j, stop);
  lx.inToken = false;
  const size_t n = static_cast<size_t>(j - i);
  if (n >= 8 || gState.symbols.hiddenInForce)
    return LaneWordByLookup();
  const uint64_t head = WideHead(bytes, n);
  return WordToken(HashWordEnd(HashWordStep(kHashStart, head)), head, n);
}

/// The fast lane's word from `i` that the sixteen bytes there do not hold (or that macro text
/// ends too near for a read of them), read by the byte loop; as WordOutOfLine.
[[gnu::noinline]] int LongWordOnLine(InputSource* e, LaneLine at, int i) {
  LexerState& lx = gState.lexer;
  int j = i + 1;
  while (IsIdentifierClass(CharClassOf(at.line[j])))
    ++j;
  const int n = j - i;
  if (n > kMaxTokenText)
    return kSlowToken; // message 1
  memcpy(lx.text, at.line + i, static_cast<size_t>(n));
  lx.text[n] = 0;
  return WordOutOfLine(e, at, i, j);
}

/// The fast lane's constant from `i`, when PlainNumber reads it; else kSlowToken, with nothing
/// read. Out of line: the registers it needs would be saved for every token.
[[gnu::noinline]] int NumberOnLine(InputSource* e, LaneLine at, int i) {
  LexerState& lx = gState.lexer;
  const unsigned char* line = at.line;
  uint32_t value;
  int n = PlainNumber(line, i, e->lineLength, &value);
  if (n <= 0) // never below: the test tells the compiler that the text's end is inside it
    return kSlowToken;
  for (int k = 0; k < n; ++k)
    lx.text[k] = static_cast<char>(line[i + k]);
  EndToken(lx, e, at, i, i + n, CharClassOf(line[i + n]));
  lx.value = value;
  lx.constantFlags = line[i] != '0' ? 2 : 0;
  lx.inToken = false;
  return TK_CONSTANT;
}

/// The code of an operator that ends in the final `state`.
inline int OperatorCode(uint16_t state) {
  int code = state - kFinal;
  return code == TK_LOOKUP ? LookedUpOperator() : code;
}

/// The fast lane's operator whose first character, of start state `state`, is at `i`: the
/// automaton, one character of look-ahead at a time. Its token, or kSlowToken with nothing read.
/// Out of line: the registers it needs would be saved for every token.
[[gnu::noinline]] int OperatorOnLine(InputSource* e, LaneLine at, int i, uint16_t state) {
  LexerState& lx = gState.lexer;
  const unsigned char* line = at.line;
  if (state == S_SLASH && (i + 1 >= e->lineLength || line[i + 1] == '*' || line[i + 1] == '/'))
    return kSlowToken; // a comment, or what follows the '/' is not on this line
  // An operator: the automaton, one character of look-ahead at a time.
  char* text = lx.text;
  text[0] = static_cast<char>(line[i]);
  int j = i + 1;
  int lookedAt = kNoLookAhead; // the class of the character read and put back
  do {                         // `state` is an operator's start, below the finals
    if (j >= e->lineLength)
      return kSlowToken;
    int next = CharClassOf(line[j]);
    uint16_t step = kLaneOperatorSteps.next[state][next];
    if (step & kPutBack) {
      state = static_cast<uint16_t>(step & ~kPutBack);
      lookedAt = next;
      break;
    }
    if (step == kFloating)
      return kSlowToken; // also a backslash or an end-of-file byte
    text[j - i] = static_cast<char>(line[j]);
    ++j;
    state = step;
  } while (state < kFinal);
  EndToken(lx, e, at, i, j, lookedAt);
  return OperatorCode(state);
}

/// The token whose first character, of start state `state`, is at `i` of the top entry's line,
/// when the fast lane can read it; else kSlowToken, with nothing read, or kScanAgain.
[[gnu::always_inline]] inline int ScanToken(LexerState& lx, InputSource* e, const LaneLine& at,
                                            int i, uint16_t state) {
  const unsigned char* line = at.line;
  char* text = lx.text;
  int j = i + 1; // the character after the token
  if (state == kWord) {
    WideBytes bytes;
    int n = InFile(e) || e->lineLength - i >= kWideRead ? ScanNameWide(line + i, text, &bytes) : 0;
    // 0 or kWideRead (a name is one character at least): a name of sixteen characters or more,
    // or macro text near its end.
    if (static_cast<unsigned>(n - 1) >= kWideRead - 1u)
      return LongWordOnLine(e, at, i);
    return EndWord(lx, e, at, i, i + n, bytes);
  }
  if (state >= kFinal && state < kFloating) { // a token of one character
    text[0] = static_cast<char>(line[i]);     // read again: a register kept for it costs more
    EndToken<false>(lx, e, at, i, j);
    return state - kFinal;
  }
  if (state == kNumber)
    return NumberOnLine(e, at, i);
  if (state >= kFinal)
    return kSlowToken; // a literal, an invalid character or the end of the input
  return OperatorOnLine(e, at, i, state);
}

/// The line step of a file entry, taken in the token loop itself where it is plain: the next line
/// starts in the block buffer, nothing waits for the step (an include, a token or comment going
/// on, a false conditional), and the line opens with no directive, comment, continuation or
/// end-of-file byte for the directive check to read. Then the entry moves to that line, its
/// leading blanks passed over, as NextLine and its directive check would leave it; true.
/// Otherwise false, with nothing changed: AdvanceLine takes the step.
[[gnu::always_inline]] inline bool StepLineInBlock(LexerState& lx, InputSource* e) {
  const PreprocessorState& pp = gState.pp;
  if (e->kind != INPUT_FILE || e->insideLine || e->supplied || e->finished || lx.inToken ||
      pp.includePending || pp.skipLevel != 0 || StopReading())
    return false;
  const int offset = e->lineOffset + e->lineLength;
  const int room = e->bufferBytes - offset;
  if (room <= 0)
    return false;
  const char* lineEnd = FindLineFeed(e->buffer + offset, room);
  const unsigned char* start = reinterpret_cast<const unsigned char*>(e->buffer) + offset;
  const int length = lineEnd ? static_cast<int>(lineEnd - (e->buffer + offset)) + 1 : room;
  int i = 0;
  uint16_t column = 0;
  int cls;
  while ((cls = CharClassOf(start[i])) == CC_SPACE)
    column = ColumnAfter(static_cast<char>(start[i++]), column);
  if (i >= length || cls == CC_HASH || cls == CC_SLASH || cls == CC_BACKSLASH || cls == CC_EOF)
    return false;
  e->lineOffset = offset;
  e->line = reinterpret_cast<const char*>(start);
  e->lineLength = length;
  e->insideLine = lineEnd == nullptr;
  ++e->position.line;
  e->readIndex = i;
  e->position.column = column;
  lx.columnBefore = column;
  return true;
}

/// ScanLineToken's end of a line for a caller that takes the next line itself.
inline int LineEnd(LexerState&, InputSource*) {
  return kLineEnd;
}

[[gnu::noinline]] int ScanFromNextLine(LexerState& lx, InputSource* e);

[[gnu::noinline]] int ScanOnLine();

/// ScanLineToken's run of blanks from the tab at `i` (`column` the column before it), taken with
/// the tab's column out of line; then the token after the run (ScanOnLine's, which meets no blank
/// and so comes back to no run), or `AtLineEnd`'s at the line's end.
template <int (*AtLineEnd)(LexerState&, InputSource*)>
[[gnu::noinline]] int BlanksWithTab(LexerState& lx, InputSource* e, int i, uint16_t column) {
  const unsigned char* line = reinterpret_cast<const unsigned char*>(e->line);
  const int end = e->lineLength;
  uint16_t before;
  do {
    before = column;
    column = ColumnAfter(static_cast<char>(line[i]), column);
    ++i;
  } while (i < end && kByteStart.states[line[i]] == kBlank);
  lx.columnBefore = before;
  e->readIndex = i;
  e->position.column = column;
  return i < end ? ScanOnLine() : AtLineEnd(lx, e);
}

/// The next token on the top entry's current line, from its read index, when the fast lane can
/// read it; `AtLineEnd`'s (in tail position) when only blanks are left; else kSlowToken or
/// kScanAgain.
template <int (*AtLineEnd)(LexerState&, InputSource*)>
[[gnu::always_inline]] inline int ScanLineToken(LexerState& lx, InputSource* e) {
  LaneLine at{reinterpret_cast<const unsigned char*>(e->line)};
  const unsigned char* line = at.line;
  const int end = e->lineLength;
  int i = e->readIndex;
  if (i >= end)
    return AtLineEnd(lx, e);
  uint16_t state = kByteStart.states[line[i]];
  if (state == kBlank) {
    // Blanks and line feeds, as GetChar takes them one at a time; a run with a tab goes on out
    // of line.
    uint16_t column = e->position.column;
    uint16_t before;
    do {
      if (line[i] == '\t')
        return BlanksWithTab<AtLineEnd>(lx, e, i, column);
      before = column;
      ++column;
      ++i;
    } while (i < end && (state = kByteStart.states[line[i]]) == kBlank);
    lx.columnBefore = before;
    e->readIndex = i;
    e->position.column = column;
    if (i >= end)
      return AtLineEnd(lx, e);
  }
  return ScanToken(lx, e, at, i, state);
}

/// ScanOnLine once the top entry's line holds no further token: the lines after it, until one
/// holds a token or the fast lane must stop. Out of line, with its own frame: the fast lane
/// itself calls nothing on its way but in tail position, and needs no saved registers.
[[gnu::noinline]] int ScanFromNextLine(LexerState& lx, InputSource* e) {
  for (;;) {
    if (!StepLineInBlock(lx, e)) {
      const bool inToken = lx.inToken; // GetChar keeps it over a line end
      AdvanceLine(e);
      lx.inToken = inToken;
      e = gState.input.top;
      if (!e || !FastLaneOpen(lx) || StopReading())
        return kSlowToken;
    }
    int code = ScanLineToken<LineEnd>(lx, e);
    if (code != kLineEnd)
      return code;
  }
}

/// The next token when the fast lane can read it; else kSlowToken or kScanAgain. Out of the token
/// loop, whose frame it would share.
[[gnu::noinline]] int ScanOnLine() {
  LexerState& lx = gState.lexer;
  InputSource* e = gState.input.top;
  if (!e)
    return kSlowToken;
  return ScanLineToken<ScanFromNextLine>(lx, e);
}

/// One token by the character path, for what the fast lane leaves to it: the token's code, or
/// kScanAgain when it read only blanks, a comment, an invalid character or a macro's name.
[[gnu::noinline]] int CharacterPathToken() {
  LexerState& lx = gState.lexer;
  int c;
  SkipBlanksOnLine();
  int cls = NextChar(&c);
  if (cls == CC_SPACE)
    return kScanAgain;
  if (cls == CC_NEWLINE) {
    if (lx.directiveScan || lx.skipMode) {
      ResetText();
      lx.position = TokenPosition();
      return TK_END_DIRECTIVE;
    }
    return kScanAgain;
  }
  if (cls == CC_SLASH && SkipComment())
    return kScanAgain;
  ResetText();
  lx.position = TokenPosition();
  lx.value = 0;
  lx.constantFlags = 0;
  int code;
  switch (uint16_t state = kStart.states[cls]) {
  case kEndOfFile:
    return TK_EOF;
  case kCharConstant:
    return ScanCharConstant();
  case kString:
    return ScanString();
  case kNumber:
    lx.inToken = true;
    code = ScanNumber(cls, c);
    lx.inToken = false;
    return code;
  case kWord:
    lx.inToken = true;
    code = ScanWord(cls, c);
    lx.inToken = false;
    return code == TK_FAILED ? kScanAgain : code; // a macro was expanded: scan its text
  case kInvalid:
    InvalidCharacter(c);
    return kScanAgain;
  default:
    Append(c);
    return ScanOperator(state);
  }
}

} // namespace

int NextToken() {
  LexerState& lx = gState.lexer;
  for (;;) {
    if (StopReading()) {
      ResetText();
      lx.position = TokenPosition();
      return lx.token = TK_EOF;
    }
    int code = FastLaneOpen(lx) ? ScanOnLine() : kSlowToken;
    if (code == kSlowToken)
      code = CharacterPathToken();
    if (code != kScanAgain)
      return lx.token = code;
  }
}
