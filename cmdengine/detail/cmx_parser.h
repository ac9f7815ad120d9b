// The command language's token stream: command-line words and command-file lines cut into
// short options, long options, values and plain words, each stamped with its source and position.
#pragma once
#include <functional>
#include <string>

/// One token of the command language.
class CToken {
public:
  enum Kind : int { kShortOption = 0, kLongOption = 1, kValue = 2, kWord = 3 };

  CToken() = default;
  CToken(int kind, std::string text) : kind(kind), text(std::move(text)) {}
  CToken(int kind, char letter) : kind(kind), text(1, letter) {}
  CToken(const CToken&) = default;
  CToken& operator=(const CToken&) = default;
  virtual ~CToken() = default;

  /// On/Yes/+/1 and Off/No/-/0 (On, Yes, Off, No in any case); out is untouched on failure.
  bool GetBool(bool& out) const;
  /// An integer in C notation over the whole text; out gets the converted value even on failure.
  bool GetNumber(long& out) const;
  bool GetNumber(std::string& out) const;
  /// Hexadecimal digits over the whole text, with an optional 0x; no sign, at most 32 bits.
  bool GetHex(unsigned long& out) const;
  bool GetHex(std::string& out) const;
  /// The text; fails when it is empty.
  bool GetText(std::string& out) const;

  int kind = kWord;   // Kind
  std::string text;   // option letter, long name without dashes, or the value or word
  int position = 0;   // delivery number within its source; 0 before delivery
  std::string source; // "Command line" or the command file's path; empty before delivery
};

/// The name of a token source and the number of tokens it has handed out.
class CParserContext {
public:
  explicit CParserContext(std::string name) : name(std::move(name)) {}
  virtual ~CParserContext() = default;

  std::string name;
  int counter = 0;
};

/// A token source with a pushback stack of five tokens.
class CParserInput {
public:
  explicit CParserInput(std::string name) : context_(std::move(name)) {}
  virtual ~CParserInput() = default;
  CParserInput(const CParserInput&) = delete;
  CParserInput& operator=(const CParserInput&) = delete;

  /// The next token; false when the source is exhausted. Throws CCmxException code 10 on a word
  /// that cannot be read ("-", "--", two dashes and one character).
  virtual bool GetToken(CToken& out) = 0;
  /// Pushes a token back so that the next GetToken returns it; false (token dropped) when five
  /// are already waiting.
  virtual bool PutBack(CToken token);

  const std::string& Name() const { return context_.name; }

protected:
  /// Cuts one word or line into a token; the value part of it waits on the stack. `extra` holds
  /// the further characters that end a long option's name as a plain word.
  bool Tokenize(const std::string& word, CToken& out, const char* extra);
  /// Pushes the rest of a word, without the blanks, equals signs and colons in front of it.
  void PushValue(std::string text, int kind);
  /// Takes the most recently pushed token.
  bool TakePushed(CToken& out);
  /// Numbers and names a token as it is handed out.
  bool Deliver(CToken& out);

private:
  static constexpr int kStackSize = 5;
  CToken stack_[kStackSize];
  int pushed_ = 0;
  CParserContext context_;
};

/// Tokens of a command file: one command per line, whole-line comments after ';' or '#'.
class CFileParser : public CParserInput {
public:
  /// Reads lines through `readLine` (false at the end of the input); it belongs to the caller
  /// and may throw a file error, which leaves GetToken.
  using LineSource = std::function<bool(std::string& line)>;
  CFileParser(LineSource readLine, std::string path)
      : CParserInput(std::move(path)), readLine_(std::move(readLine)) {}

  bool GetToken(CToken& out) override;

private:
  LineSource readLine_;
};

/// Tokens of a command line: the words of an argument vector (no program name).
class CCmdlineParser : public CParserInput {
public:
  CCmdlineParser(int argc, char** argv)
      : CParserInput("Command line"), left_(argc < 0 ? 0 : argc), next_(argv) {}

  bool GetToken(CToken& out) override;

private:
  int left_;
  char** next_;
};
