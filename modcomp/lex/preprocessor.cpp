// The preprocessor: directives, macro definitions and their expansion, conditional blocks and
// include files. It runs inside the lexer: the lexer hands it directive lines and the words
// that name macros.
#include "modcomp/lex/preprocessor.h"

#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "modcomp/lex/tokens.h"
#include "modcomp/state.h"
#include "platform/strings.h"

namespace {

bool Skipping() {
  return gState.pp.skipLevel != 0;
}

bool IsWordStart(int cls) {
  return cls == CC_UNDERSCORE || (cls >= CC_HEX_LETTER && cls <= CC_LETTER);
}
bool IsLineEnd(int cls) {
  return cls == CC_NEWLINE || cls == CC_EOF;
}

MacroSegment* NewSegment(const char* text, uint16_t parameter) {
  MacroSegment* s = static_cast<MacroSegment*>(MemAllocZero(sizeof(MacroSegment)));
  s->text = text ? PoolStrDup(text) : nullptr;
  s->parameter = parameter;
  return s;
}

/// A segment's text of an expansion in layer memory: `text` up to its first NUL, and a blank after
/// it when `blank` and the text has no NUL.
char* CopySegmentText(std::string_view text, bool blank) {
  const size_t kept = strnlen(text.data(), text.size());
  const size_t room = kept + (blank && kept == text.size() ? 1 : 0);
  char* copy = static_cast<char*>(MemAlloc(static_cast<uint32_t>(room + 1)));
  memcpy(copy, text.data(), kept);
  if (room > kept)
    copy[kept] = ' ';
  copy[room] = 0;
  return copy;
}

/// Reads the rest of a directive line as raw characters, leaving its line end to be read.
void SkipRawLine() {
  int c;
  int cls;
  do
    cls = GetChar(&c);
  while (!IsLineEnd(cls));
  UngetChar(cls, c);
}

/// Reads a word whose first character is `c` into `out`; false when it is longer than 1023.
bool ReadWord(int c, std::string* out) {
  *out = static_cast<char>(c);
  int cls;
  while (IsIdentifierClass(cls = GetChar(&c)))
    out->push_back(static_cast<char>(c));
  UngetChar(cls, c);
  return out->size() <= kMaxMacroText;
}

/// Reads the rest of a character or string literal opened by `quote`, a backslash protecting
/// the next character; the line end is left unread.
void ReadLiteralRaw(int quote, std::string* out) {
  int c;
  for (;;) {
    int cls = GetChar(&c);
    if (IsLineEnd(cls)) {
      UngetChar(cls, c);
      return;
    }
    out->push_back(static_cast<char>(c));
    if (c == quote)
      return;
    if (cls == CC_BACKSLASH) {
      cls = GetChar(&c);
      if (IsLineEnd(cls)) {
        UngetChar(cls, c);
        return;
      }
      out->push_back(static_cast<char>(c));
    }
  }
}

/// The argument as a string literal: double quotes around it, and a backslash before every
/// '"' and '\' inside its string and character literals.
std::string Stringize(const std::string& argument) {
  std::string out = "\"";
  char quote = 0;
  for (size_t i = 0; i < argument.size(); ++i) {
    char c = argument[i];
    if (quote) {
      if (c == '"' || c == '\\')
        out += '\\';
      out += c;
      if (c == '\\' && i + 1 < argument.size()) {
        char next = argument[++i];
        if (next == '"' || next == '\\')
          out += '\\';
        out += next;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      if (c == '"')
        out += '\\';
    }
    out += c;
  }
  out += '"';
  return out;
}

/// Segments of a body being defined.
struct BodyBuilder {
  MacroSegment* head = nullptr;
  MacroSegment* tail = nullptr;
  std::string pending;     // text not yet closed as a segment
  bool lastPasted = false; // the newest segment was joined with ## and nothing followed yet
  bool anything = false;   // a piece was read

  void Add(MacroSegment* s) {
    (tail ? tail->next : head) = s;
    tail = s;
    lastPasted = false;
  }
  /// Closes the pending text as a segment, its trailing blanks cut; false when it was empty.
  bool CloseText(bool paste) {
    pending = plat::TrimRight(pending, " ");
    if (pending.empty())
      return false;
    MacroSegment* s = NewSegment(pending.c_str(), 0);
    s->paste = paste;
    pending.clear();
    Add(s);
    lastPasted = paste;
    return true;
  }
  /// Where a long body goes on in a new segment: the pending text is closed as it stands, a
  /// trailing blank kept and none added, so that the two segments read as the one text.
  void Split() {
    MacroSegment* s = NewSegment(pending.c_str(), 0);
    s->paste = 1;
    pending.clear();
    Add(s);
  }
  void Blank() {
    if (anything && (pending.empty() || pending.back() != ' '))
      pending += ' ';
  }
  /// Appends a piece; false after message 17.
  bool Piece(const std::string& piece) {
    if (piece.size() > kMaxMacroText) {
      ReportMessage(MSG_ERROR3, 17, &gState.lexer.position);
      return false;
    }
    if (!pending.empty() && pending.size() + piece.size() > kMaxMacroText - 1)
      Split();
    pending += piece;
    anything = true;
    lastPasted = false;
    return true;
  }
};

/// The parameter number of a word, or 0.
uint16_t ParameterOf(const std::vector<std::string>& parameters, const std::string& word) {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i] == word)
      return static_cast<uint16_t>(i + 1);
  return 0;
}

/// Reads the macro body to the end of the line into segments; false after an error.
bool ReadMacroBody(const std::vector<std::string>& parameters, bool functionLike,
                   BodyBuilder* body) {
  SourcePosition& at = gState.lexer.position;
  bool hash = false; // a '#' waits for its parameter name
  int c;
  for (;;) {
    at = CurrentInputPosition();
    int cls = GetChar(&c);
    if (IsLineEnd(cls)) {
      UngetChar(cls, c);
      break;
    }
    if (cls == CC_SPACE) {
      body->Blank();
      continue;
    }
    if (cls == CC_SLASH && SkipComment()) {
      body->Blank();
      continue;
    }
    if (hash && !IsWordStart(cls)) {
      ReportMessage(MSG_ERROR3, 18, &at);
      return false;
    }
    if (IsWordStart(cls)) {
      std::string word;
      ReadWord(c, &word);
      uint16_t parameter = functionLike ? ParameterOf(parameters, word) : 0;
      if (hash && parameter == 0) {
        ReportMessage(MSG_ERROR3, 18, &at);
        return false;
      }
      if (parameter) {
        body->CloseText(false);
        MacroSegment* s = NewSegment(nullptr, parameter);
        s->stringize = hash;
        body->Add(s);
        body->anything = true;
        hash = false;
        continue;
      }
      if (!body->Piece(word))
        return false;
      continue;
    }
    if (cls == CC_HASH) {
      int next;
      int nextClass = GetChar(&next);
      if (nextClass == CC_HASH) {
        // ## joins what comes before with what follows: no blank between them.
        bool closed = body->CloseText(true);
        if (!closed) {
          if (!body->tail || body->lastPasted) {
            ReportMessage(MSG_ERROR3, 18, &at);
            return false;
          }
          body->tail->paste = 1;
          body->lastPasted = true;
        }
        body->pending.clear();
        SkipBlanksAndComments();
        continue;
      }
      UngetChar(nextClass, next);
      if (!functionLike) {
        ReportMessage(MSG_ERROR3, 18, &at);
        return false;
      }
      hash = true;
      SkipBlanksAndComments();
      continue;
    }
    std::string piece(1, static_cast<char>(c));
    if (cls == CC_DQUOTE || cls == CC_SQUOTE) {
      ReadLiteralRaw(c, &piece);
      if (piece.size() > kMaxMacroText) {
        ReportMessage(MSG_ERROR3, 1, &at);
        ReportDetail(277, piece.substr(0, kMaxTokenText).c_str());
        return false;
      }
    }
    if (!body->Piece(piece))
      return false;
  }
  if (hash) {
    ReportMessage(MSG_ERROR3, 18, &at);
    return false;
  }
  body->CloseText(false);
  if (!functionLike) {
    // One blank ends an object-like body, so that its last token ends there.
    if (body->tail && body->tail->parameter == 0 && !body->tail->paste) {
      std::string last = std::string(body->tail->text) + " ";
      MemFreeT(&body->tail->text);
      body->tail->text = PoolStrDup(last.c_str());
    } else {
      body->Add(NewSegment(" ", 0));
    }
  }
  return true;
}

/// The arguments of a macro call after its '('; false when the input ended first.
bool CollectArguments(std::vector<std::string>* arguments) {
  PreprocessorState& pp = gState.pp;
  pp.collectingArguments = true;
  std::string current;
  bool tooLong = false;
  int depth = 0;
  int c;
  auto blank = [&] {
    if (!current.empty() && current.back() != ' ')
      current += ' ';
  };
  auto finish = [&] {
    current.erase(current.find_last_not_of(' ') + 1); // its trailing blanks cut
    if (arguments->size() < kMaxMacroParameters + 1u)
      arguments->push_back(std::move(current));
    current.clear();
  };
  bool ended = false;
  for (;;) {
    int cls = GetChar(&c);
    if (cls == CC_EOF) {
      if (gState.diag.worstLevel <= MSG_ERROR3) // not when reading was stopped
        ReportMessage(MSG_ERROR3, 21, &gState.lexer.position);
      break;
    }
    if (cls == CC_SPACE || cls == CC_NEWLINE) {
      blank();
    } else if (cls == CC_SLASH && SkipComment()) {
      blank();
    } else if (cls == CC_DQUOTE || cls == CC_SQUOTE) {
      current += static_cast<char>(c);
      ReadLiteralRaw(c, &current);
    } else if (c == '(') {
      ++depth;
      current += '(';
    } else if (c == ')' && depth > 0) {
      --depth;
      current += ')';
    } else if (c == ')') {
      finish();
      ended = true;
      break;
    } else if (c == ',' && depth == 0) {
      finish();
    } else {
      current += static_cast<char>(c);
    }
    if (current.size() > kMaxMacroText) {
      if (!tooLong)
        ReportMessage(MSG_ERROR3, 16, &gState.lexer.position);
      tooLong = true;
      current.resize(kMaxMacroText);
    }
  }
  pp.collectingArguments = false;
  return ended;
}

/// Looks for the '(' of a call to `nameId`; true when it was read.
bool FindOpeningParenthesis(uint16_t nameId) {
  InputSource* top = gState.input.top;
  if (top && top->kind == INPUT_FUNCTION_MACRO && top->macroName == nameId && top->segment &&
      top->segment->argument) {
    // Inside an argument of this same macro only the rest of that argument is searched.
    int i = top->readIndex;
    while (i < top->lineLength && (top->line[i] == ' ' || top->line[i] == '\t'))
      ++i;
    if (i >= top->lineLength || top->line[i] != '(')
      return false;
    top->position.column = static_cast<uint16_t>(top->position.column + (i + 1 - top->readIndex));
    top->readIndex = i + 1;
    return true;
  }
  int c;
  for (;;) {
    int cls = GetChar(&c);
    if (cls == CC_SPACE || cls == CC_NEWLINE)
      continue;
    if (cls == CC_SLASH && SkipComment())
      continue;
    if (c == '(' && cls != CC_EOF)
      return true;
    UngetChar(cls, c);
    return false;
  }
}

/// Counts an expansion of `length` characters against the bounds of the macro use being read:
/// how deep expansions nest and how much text they produce. The recursion guard lets a macro
/// that names itself in another's argument expand anew each time it is read there, without
/// end; the bounds end such a model as running out of memory would, with FATAL 341.
void CountExpansion(size_t length) {
  PreprocessorState& pp = gState.pp;
  int depth = 0;
  for (const InputSource* e = gState.input.top; e && e->kind != INPUT_FILE; e = e->next)
    ++depth;
  if (depth == 0)
    pp.expansionText = 0; // a use in the file begins
  pp.expansionText += length;
  if (depth >= kMaxMacroNesting || pp.expansionText > kMaxExpansionText)
    ReportFatal(341);
}

/// Reads the rest of the directive line as tokens; message 19 for the first one unless
/// `quiet`. True when a token was left over.
bool FinishDirectiveLine(bool quiet) {
  LexerState& lx = gState.lexer;
  bool extra = false;
  for (;;) {
    bool ended = lx.token == TK_END_DIRECTIVE || lx.token == TK_EOF;
    if (ended && !gState.pp.tokenHeld)
      return extra; // the line end was read already
    int t = DirectiveToken();
    if (t == TK_END_DIRECTIVE || t == TK_EOF)
      return extra;
    if (!extra && !quiet)
      ReportMessage(MSG_ERROR3, 19, &gState.lexer.position);
    extra = true;
  }
}

void OpenConditional(const SourcePosition& at, bool condition) {
  PreprocessorState& pp = gState.pp;
  if (pp.conditionalDepth >= kMaxConditionalDepth) {
    ReportMessage(MSG_ERROR3, 258, &at);
    return;
  }
  ++pp.conditionalDepth;
  if (pp.conditionalDepth == 1)
    pp.outermostConditional = at;
  pp.elseSeen[pp.conditionalDepth] = false;
  if (!Skipping() && !condition)
    pp.skipLevel = pp.conditionalDepth;
}

} // namespace

int DirectiveToken() {
  PreprocessorState& pp = gState.pp;
  if (pp.tokenHeld) {
    pp.tokenHeld = false;
    return gState.lexer.token;
  }
  return NextToken();
}

void HoldDirectiveToken() {
  gState.pp.tokenHeld = true;
}

int ProcessDirective() {
  LexerState& lx = gState.lexer;
  PreprocessorState& pp = gState.pp;
  bool savedScan = lx.directiveScan;
  lx.directiveScan = true;
  pp.tokenHeld = false;
  lx.token = TK_FAILED;
  SourcePosition hashAt = CurrentInputPosition();
  const InputSource* top = gState.input.top;
  if (pp.collectingArguments || !top || top->kind != INPUT_FILE) {
    ReportMessage(MSG_SEVERE, 10, &hashAt);
    SkipRawLine();
    FinishDirectiveLine(true);
    lx.directiveScan = savedScan;
    return CC_NEWLINE;
  }
  bool quiet = false; // the rest of the line is skipped without message 19
  int t = DirectiveToken();
  if (t == TK_END_DIRECTIVE || t == TK_EOF) {
    lx.directiveScan = savedScan;
    return CC_NEWLINE; // an empty directive
  }
  bool skipping = Skipping();
  char name[16] = "";
  if (t == TK_LOOKUP && lx.length < static_cast<int>(sizeof name))
    memcpy(name, lx.text, static_cast<size_t>(lx.length) + 1);
  SourcePosition nameAt = lx.position;
  bool error = false;
  if (t != TK_LOOKUP) {
    if (!skipping)
      ReportMessage(MSG_ERROR3, 18, &nameAt);
    quiet = true;
  } else if (strcmp(name, "define") == 0) {
    // Skipped, the line is read as tokens like any other, so that a comment it opens is seen.
    if (!skipping)
      DefineMacro(&error);
    quiet = skipping || error;
  } else if (strcmp(name, "undef") == 0) {
    if (!skipping) {
      if (DirectiveToken() != TK_LOOKUP) {
        ReportMessage(MSG_ERROR3, 18, &lx.position);
        error = true;
      } else {
        UndefMacro(&error);
      }
    }
    quiet = skipping || error;
  } else if (strcmp(name, "ifdef") == 0 || strcmp(name, "ifndef") == 0) {
    bool defined = false;
    if (DirectiveToken() != TK_LOOKUP) {
      if (!skipping)
        ReportMessage(MSG_ERROR3, 18, &lx.position);
      quiet = true;
    } else {
      uint16_t id;
      defined = IsMacro(lx.text, &id);
    }
    OpenConditional(hashAt, name[2] == 'd' ? defined : !defined);
    quiet = quiet || skipping;
  } else if (strcmp(name, "if") == 0 || strcmp(name, "elif") == 0 || strcmp(name, "line") == 0) {
    ReportMessageArgs(MSG_ERROR3, 299, &nameAt, name);
    quiet = true;
  } else if (strcmp(name, "else") == 0 || strcmp(name, "endif") == 0) {
    if (pp.conditionalDepth == 0) {
      ReportMessage(MSG_ERROR3, 11, &nameAt);
      quiet = true;
    } else if (name[1] == 'n') {
      --pp.conditionalDepth;
      if (pp.conditionalDepth < pp.skipLevel)
        pp.skipLevel = 0;
    } else if (pp.elseSeen[pp.conditionalDepth]) {
      ReportMessage(MSG_ERROR3, 259, &nameAt);
      quiet = true;
    } else {
      pp.elseSeen[pp.conditionalDepth] = true;
      if (pp.skipLevel == pp.conditionalDepth)
        pp.skipLevel = 0;
      else if (pp.skipLevel == 0)
        pp.skipLevel = pp.conditionalDepth;
    }
    // Only a conditional inside the skipped block is passed over; one that ends the skipping
    // checks the rest of its line as it would outside.
    quiet = quiet || (skipping && Skipping());
  } else if (strcmp(name, "error") == 0 || strcmp(name, "warning") == 0) {
    if (!skipping) {
      if (DirectiveToken() != TK_STRING) {
        ReportMessage(MSG_ERROR3, 18, &lx.position);
        quiet = true;
      } else {
        DiagnosticsState& d = gState.diag;
        snprintf(d.scratchBuffer, sizeof d.scratchBuffer, "%.*s", kMaxTokenText, lx.text);
        ReportMessage(name[0] == 'e' ? MSG_ERROR3 : MSG_WARNING, 0, &hashAt);
      }
    }
    quiet = quiet || skipping;
  } else if (strcmp(name, "include") == 0) {
    if (!skipping) {
      bool ok = ReadIncludeName(&error);
      quiet = error;
      if (ok && !FinishDirectiveLine(false) && gState.diag.worstLevel <= MSG_ERROR3) {
        pp.includePending = true;
        pp.includePosition = hashAt;
      }
    }
    quiet = true; // the line was read to its end above
  } else if (strcmp(name, "pragma") == 0) {
    if (!skipping) {
      bool skipRest = false;
      ProcessPragma(&skipRest);
      quiet = skipRest;
    } else {
      quiet = true;
    }
  } else {
    if (!skipping)
      ReportMessage(MSG_ERROR3, 18, &nameAt);
    quiet = true;
  }
  FinishDirectiveLine(quiet);
  lx.directiveScan = savedScan;
  return CC_NEWLINE;
}

void DefineMacro(bool* error) {
  LexerState& lx = gState.lexer;
  *error = true;
  bool savedCollecting = lx.collectingMacro;
  lx.collectingMacro = true;
  struct Restore {
    bool saved;
    ~Restore() { gState.lexer.collectingMacro = saved; }
  } restore{savedCollecting};

  SkipBlanksAndComments();
  SourcePosition at = CurrentInputPosition();
  int c;
  int cls = GetChar(&c);
  if (!IsWordStart(cls)) {
    UngetChar(cls, c);
    ReportMessage(MSG_ERROR3, 18, &at);
    SkipRawLine();
    return;
  }
  std::string name;
  if (!ReadWord(c, &name)) {
    ReportMessage(MSG_ERROR3, 16, &at);
    ReportDetail(277, name.substr(0, kMaxTokenText).c_str());
    SkipRawLine();
    return;
  }
  std::vector<std::string> parameters;
  bool functionLike = false;
  cls = GetChar(&c);
  if (c == '(' && cls == CC_LPAREN) {
    functionLike = true;
    bool expectName = true;
    for (;;) {
      cls = SkipBlanksAndComments();
      SourcePosition here = CurrentInputPosition();
      cls = GetChar(&c);
      if (c == ')' && cls == CC_RPAREN && (parameters.empty() || !expectName))
        break;
      if (expectName && IsWordStart(cls)) {
        std::string parameter;
        ReadWord(c, &parameter);
        if (parameters.size() >= kMaxMacroParameters) {
          ReportMessage(MSG_ERROR3, 260, &here);
          SkipRawLine();
          return;
        }
        if (ParameterOf(parameters, parameter)) {
          ReportMessage(MSG_ERROR3, 261, &here);
          SkipRawLine();
          return;
        }
        parameters.push_back(parameter);
        expectName = false;
        continue;
      }
      if (!expectName && c == ',' && cls == CC_COMMA) {
        expectName = true;
        continue;
      }
      UngetChar(cls, c);
      ReportMessage(MSG_ERROR3, 18, &here);
      SkipRawLine();
      return;
    }
  } else if (cls == CC_SLASH) {
    if (!SkipComment()) {
      ReportMessage(MSG_ERROR3, 18, &at);
      SkipRawLine();
      return;
    }
  } else if (!IsLineEnd(cls) && cls != CC_SPACE) {
    ReportMessage(MSG_ERROR3, 18, &at);
    SkipRawLine();
    return;
  } else {
    UngetChar(cls, c);
  }

  uint16_t id = InternName(name.c_str());
  SymbolEntry* symbol = DeclareSymbol(&at, id, SYM_MACRO);
  if (!symbol) {
    SkipRawLine();
    return;
  }
  BodyBuilder body;
  SkipBlanksAndComments();
  if (!ReadMacroBody(parameters, functionLike, &body)) {
    FreeMacroSegments(body.head);
    body.head = nullptr;
    SkipRawLine();
    // The name stays declared with an empty body, so that later uses do not cascade.
    symbol->macroBody = NewSegment(" ", 0);
    symbol->data.macro.parameterCount = functionLike ? static_cast<int16_t>(parameters.size()) : -1;
    return;
  }
  symbol->macroBody = body.head;
  symbol->data.macro.parameterCount = functionLike ? static_cast<int16_t>(parameters.size()) : -1;
  *error = false;
}

void UndefMacro(bool* error) {
  LexerState& lx = gState.lexer;
  *error = false;
  uint16_t id;
  if (!IsMacro(lx.text, &id)) {
    ReportMessage(MSG_WARNING, 256, &lx.position);
    return;
  }
  SymbolEntry* symbol = FindSymbolOfClass(id, SYM_MACRO);
  if (!symbol)
    return;
  if (symbol->classWord & SYM_HIDDEN) {
    ReportMessageArgs(MSG_ERROR, 307, &lx.position, lx.text);
    *error = true;
    return;
  }
  if (UnlinkSymbol(symbol))
    ReleaseSymbol(symbol, true);
  RecomputeNamespaceKind(id);
}

bool IsMacro(const char* text, uint16_t* nameId) {
  uint16_t id = FindName(text);
  const NameEntry* name = NameAt(id);
  if (!name || name->namespaceKind != NS_MACRO)
    return false;
  *nameId = id;
  return true;
}

bool ExpandMacro(uint16_t id) {
  LexerState& lx = gState.lexer;
  SymbolEntry* symbol = FindSymbolOfClass(id, SYM_MACRO);
  if (!symbol)
    return false;
  // A macro is not expanded again inside its own expansion; the text of an argument being read
  // starts afresh.
  for (const InputSource* e = gState.input.top; e; e = e->next) {
    if (e->kind == INPUT_FUNCTION_MACRO && e->segment && e->segment->argument)
      break;
    if (e->kind != INPUT_FILE && e->macroName == id)
      return false;
  }
  if ((symbol->classWord & SYM_HIDDEN) && !gState.symbols.hiddenInForce) {
    ReportMessageArgs(MSG_ERROR, 307, &lx.position, lx.text);
    return false;
  }
  if (symbol->data.macro.parameterCount < 0) {
    size_t length = 0;
    for (const MacroSegment* s = symbol->macroBody; s; s = s->next)
      length += s->text ? strlen(s->text) : 0;
    CountExpansion(length);
    PushInput(INPUT_OBJECT_MACRO, nullptr, symbol->macroBody, id, 0);
    return true;
  }
  // The lexer's text may be overwritten while the call is read (a directive between the name
  // and its '('): keep the name and its position.
  std::string name(lx.text, static_cast<size_t>(lx.length));
  SourcePosition at = lx.position;
  bool found = FindOpeningParenthesis(id);
  auto restore = [&] {
    memcpy(lx.text, name.c_str(), name.size() + 1);
    lx.length = static_cast<int>(name.size());
    lx.position = at;
  };
  // The search for the '(' runs the directives of the lines it reads: an #undef there may
  // have released the macro. The call is made of the definition in force after them; with
  // none, the name stays a plain name and its '(' is read again.
  symbol = found && IsMacro(name.c_str(), &id) ? FindSymbolOfClass(id, SYM_MACRO) : nullptr;
  if (found && (!symbol || symbol->data.macro.parameterCount < 0)) {
    UngetChar(CC_LPAREN, '(');
    found = false;
  }
  if (!found) {
    restore();
    return false;
  }
  int parameterCount = symbol->data.macro.parameterCount;
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(parameterCount) + 1); // one more is the count's error
  bool complete = CollectArguments(&arguments);
  restore();
  if (!complete)
    return false;
  if (arguments.size() == 1 && arguments[0].empty() && parameterCount == 0)
    arguments.clear();
  if (static_cast<int>(arguments.size()) != parameterCount) {
    ReportMessage(MSG_ERROR3, 262, &at);
    return true; // the call is dropped
  }
  MacroSegment* head = nullptr;
  MacroSegment* tail = nullptr;
  size_t length = 0;
  for (const MacroSegment* s = symbol->macroBody; s; s = s->next) {
    std::string stringized;
    std::string_view text;
    bool argument = false;
    if (s->parameter == 0) {
      text = s->text ? s->text : "";
    } else if (s->stringize) {
      stringized = Stringize(arguments[s->parameter - 1u]);
      text = stringized;
    } else {
      text = arguments[s->parameter - 1u];
      argument = true;
    }
    // The copy holds the text and a blank unless the segment is joined to the next; a NUL in an
    // argument ends the copy there, blank and all. Its room counts in full.
    const bool blank = !s->paste;
    length += text.size() + (blank ? 1 : 0);
    MacroSegment* copy = NewSegment(nullptr, 0);
    copy->text = CopySegmentText(text, blank);
    copy->argument = argument;
    copy->paste = s->paste;
    (tail ? tail->next : head) = copy;
    tail = copy;
  }
  CountExpansion(length);
  if (head)
    PushInput(INPUT_FUNCTION_MACRO, nullptr, head, id, 0);
  return true;
}

bool ReadIncludeName(bool* error) {
  LexerState& lx = gState.lexer;
  PreprocessorState& pp = gState.pp;
  *error = false;
  lx.rawString = true;
  int t = DirectiveToken();
  lx.rawString = false;
  std::string name;
  if (t == TK_STRING) {
    pp.includeSearchType = SEARCH_QUOTED;
    name.assign(lx.text, static_cast<size_t>(lx.length));
  } else if (t == TK_RELATIONAL_OP && strcmp(lx.text, "<") == 0) {
    pp.includeSearchType = SEARCH_SYSTEM;
    int c;
    for (;;) {
      int cls = GetChar(&c);
      if (IsLineEnd(cls)) {
        UngetChar(cls, c);
        ReportMessage(MSG_ERROR3, 18, &lx.position);
        *error = true;
        return false;
      }
      if (c == '>')
        break;
      if (name.size() < kMaxMacroText + 1)
        name += static_cast<char>(c);
    }
  } else {
    ReportMessage(MSG_ERROR3, 18, &lx.position);
    *error = true;
    return false;
  }
  name = plat::TrimRight(name, " ");
  if (name.empty() || memchr(name.data(), 0, name.size())) {
    ReportMessage(MSG_ERROR3, 18, &lx.position);
    *error = true;
    return false;
  }
  if (name.size() > kMaxMacroText)
    name.resize(kMaxMacroText);
  memcpy(pp.includeName, name.c_str(), name.size() + 1);
  return true;
}

void PushInclude() {
  PreprocessorState& pp = gState.pp;
  pp.includePending = false;
  // The name is opened as written and, failing that, by a case-insensitive match, so that the
  // upper-cased names of sources written for case-blind file systems still open. A file whose
  // base name is already being read is not included again, whatever the case.
  char name[kMaxMacroText + 2];
  memcpy(name, pp.includeName, sizeof name);
  NormaliseSlashes(name);
  const char* base = BaseNameOf(name);
  for (const InputSource* e = gState.input.top; e; e = e->next) {
    if (e->kind == INPUT_FILE && e->baseName && strcasecmp(e->baseName, base) == 0) {
      ReportMessageArgs(MSG_ERROR3, 298, &pp.includePosition, plat::ToUpper(base).c_str());
      return;
    }
  }
  PushInput(INPUT_FILE, name, nullptr, kNoName, pp.includeSearchType);
}

bool DefineOption(const char* name) {
  uint16_t id = InternName(name);
  SymbolEntry* symbol = DeclareSymbol(nullptr, id, SYM_MACRO);
  if (!symbol)
    return false;
  symbol->macroBody = NewSegment(" ", 0);
  symbol->data.macro.parameterCount = 0;
  return true;
}
