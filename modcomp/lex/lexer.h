// The lexer: input files and their records, the input stack, character classes, keywords and
// the scanning of tokens.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "modcomp/diagnostics.h"

struct MacroSegment;

constexpr int kMaxFileRecords = 254;  // input files a compile can open
constexpr uint16_t kNoFile = 255;     // file index "no file"
constexpr int kMaxTokenText = 1024;   // characters of a token's text kept
constexpr int kInputBlock = 32768;    // bytes read from a file at a time, at most
constexpr int kKeywordCount = 268;    // entries of the keyword table
constexpr uint16_t kModelFile = 1;    // file index of the model file
constexpr uint16_t kSystemHeader = 2; // file index of corvane.h
constexpr uint16_t kLengthHeader = 3; // file index of modnvlen.h

/// One input file opened during the compile, in a list in open order.
struct FileRecord {
  FileRecord* next;     // next record in open order
  char* nameAsWritten;  // the name in the source or the command
  int fullPathLength;   // length of fullPath
  char* fullPath;       // the search result
  const char* baseName; // inside fullPath, after its last '/'
  uint16_t index;       // file index: 0 boilerplate, 1 model, 2 and 3 system headers, then includes
  uint16_t column;      // reading position saved for diagnostics and macros
  uint16_t line;
  FILE* fp;           // the open stream, or null once closed
  char* modifiedText; // modification time in ctime form
  uint32_t size;      // file size in bytes
  char kind;          // 'A' model file, 'S' system include folder, 'I' other include
};

/// Kinds of input stack entries.
enum InputKind { INPUT_FILE = 0, INPUT_OBJECT_MACRO = 1, INPUT_FUNCTION_MACRO = 2 };

/// An entry of the input stack, newest on top.
struct InputSource {
  InputSource* next;       // next older entry
  int kind;                // InputKind
  const char* baseName;    // base name of the file
  SourcePosition position; // current position
  const char* line;        // the current line (not terminated)
  int lineLength;          // its length
  int readIndex;           // the next character's index in it
  // Files.
  FileRecord* record;      // their record
  FileRecord* savedRecord; // the record current before this one
  char* buffer;            // the bytes read from the file, then a terminator
  int readSize;            // bytes read at a time: kInputBlock, or all of a smaller file
  int bufferBytes;         // bytes in the buffer
  int lineOffset;          // offset of the current line in the buffer
  bool insideLine;         // the previous block ended inside a line
  bool finished;           // no more lines: the file ended (or met an end-of-file byte)
  bool supplied;           // the current line is the line end supplied at the file's end
  // Macros.
  uint16_t macroName;    // the macro's name id
  MacroSegment* segment; // the segment being read
};

/// Character classes, one per byte value. Keep the order of the single-character classes: the
/// scanner's start table is indexed by class.
enum CharClass : uint8_t {
  CC_AMP,
  CC_STAR,
  CC_BACKSLASH,
  CC_CARET,
  CC_COLON,
  CC_COMMA,
  CC_DOT,
  CC_DQUOTE,
  CC_EQUAL,
  CC_BANG,
  CC_LESS,
  CC_LBRACE,
  CC_LPAREN,
  CC_LBRACKET,
  CC_MINUS,
  CC_HASH,
  CC_PERCENT,
  CC_PLUS,
  CC_QUESTION,
  CC_GREATER,
  CC_RBRACE,
  CC_RPAREN,
  CC_RBRACKET,
  CC_SEMI,
  CC_SLASH,
  CC_SQUOTE,
  CC_TILDE,
  CC_BAR,
  CC_UNDERSCORE,
  CC_ZERO,       // 0
  CC_ONE,        // 1
  CC_OCTAL,      // 2 to 7
  CC_DIGIT89,    // 8 9
  CC_HEX_LETTER, // A C D E a c d
  CC_B,          // B b
  CC_F,          // F f
  CC_L,          // L l
  CC_U,          // U u
  CC_X,          // X x
  CC_LOWER_E,    // e
  CC_LETTER,     // every other letter
  CC_NEWLINE,    // line feed
  CC_SPACE,      // backspace, tab, vertical tab, form feed, carriage return, blank
  CC_EOF,        // 0x04, 0x1A, and the end of all input
  CC_ODD,        // $ @ `
  CC_INVALID,    // other control characters and every byte from 0x80
  CC_COUNT
};

/// The class of every byte value.
struct CharClassTable {
  uint8_t classes[256];
};
extern const CharClassTable kCharClasses;
inline int CharClassOf(int c) {
  return kCharClasses.classes[c & 0xFF];
}
/// The classes that may continue a name: '_', the digits and the letters.
constexpr bool IsIdentifierClass(int cls) {
  return cls == CC_UNDERSCORE || (cls >= CC_ZERO && cls <= CC_LETTER);
}
/// For every byte value, whether its class continues a name: the scan of a name tests each
/// character with one load.
struct NameCharacterTable {
  bool continues[256];
};
extern const NameCharacterTable kNameCharacters;
/// The value of a hexadecimal digit of either case, -1 for any other character.
inline int HexDigitValue(int c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

/// One entry of the keyword table: keywords and the operators of two or more characters.
struct KeywordEntry {
  const char* text;    // the keyword
  uint32_t tokenClass; // its token code
  uint16_t value;      // which member of the class it is
};
/// The keyword table, sorted by text in strcmp order; the name pool's word index finds it.
extern const KeywordEntry kKeywordTable[kKeywordCount];

/// Input files and the input stack.
struct InputState {
  FileRecord* files;      // the records in open order
  FileRecord* lastFile;   // the newest record
  uint16_t nextFileIndex; // index of the next record
  uint16_t fileCount;     // records in the list
  InputSource* top;       // the input stack
  FileRecord* current;    // the current file record
};

/// Lexer state; the lexer fills it in.
struct LexerState {
  int token;                    // current token code
  char text[kMaxTokenText + 8]; // its text (a string literal's contents, escapes replaced),
                                // with room for the name pool's word-wide compare
  int length;                   // characters in text
  SourcePosition position;      // position of its first character
  uint32_t value;               // constants: the value; words: the keyword's value or name id
  uint16_t constantFlags;       // constants: 8 suffix L, 32 suffix U, 2 decimal
  bool tooLong;                 // message 1 was given for this token
  // The pushed-back character.
  int heldChar;          // it
  int heldClass;         // its class
  uint16_t heldColumn;   // the column after it
  uint16_t columnBefore; // the column before the last character read
  // What closes the token loop's fast lane, side by side: one load tests all four.
  bool held;            // a character is held
  bool directiveScan;   // a directive line is being read: words come back as 125
  bool skipMode;        // a false conditional is being read past
  bool collectingMacro; // a macro body or arguments are being read
  // Modes.
  bool endOfInput;              // the input stack ran empty
  bool rawString;               // escapes in literals are kept as written
  bool inToken;                 // a token, comment or continuation spans a line end
  bool reportedOpenConditional; // message 255 was given
};

/// Empties the input stack and the conditional state and pushes the model file, then the
/// system header on top of it.
void StartInput(const char* modelPath);
/// Pushes a file (kind 0, by name and search type) or a macro body (kinds 1 and 2, `body` is
/// its first segment). False when a file could not be opened.
bool PushInput(int kind, const char* name, MacroSegment* body, uint16_t nameId, int searchType);
/// Removes the top entry.
void PopInput();
/// The next character of the input into `ch`; its class.
int GetChar(int* ch);
/// Puts the last character read back.
void UngetChar(int cls, int ch);
/// Moves a file entry to its next line and runs the directive check; false at end of file.
bool NextLine(InputSource* entry);
/// After a '/': skips a comment and returns 1, or puts the character back and returns 0.
int SkipComment();
/// Reads past white space (not line ends) and comments; the class of the character after them,
/// which is left to be read (an end of file is not put back).
int SkipBlanksAndComments();
/// Scans the next token; its text, value and position are left in the lexer state.
int NextToken();
/// The token class of a keyword or operator text (its value to `value`), or 32; through the
/// word index of the session.
int LookupKeyword(const char* text, uint16_t* value);
/// Appends a record for a file just opened; 254 records is message 44 at level 4 and null.
FileRecord* RegisterInputFile(const char* nameAsWritten, const char* fullPath, FILE* fp, char kind);
/// Closes every file still open in the file list.
void CloseInputFiles();
/// Pops every input still on the input stack (after the parse) without reading further.
void PopAllInputs();
/// Frees the input file records (the search paths' release does it).
void FreeInputFiles();
/// The position a token starting now gets: the current file's, or for macro text the position
/// where the macro was used; after the end of all input, where the model file ended.
SourcePosition CurrentInputPosition();
