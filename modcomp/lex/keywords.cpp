// The lexer's data: the class of every byte value and the keyword table.
#include <string.h>

#include "modcomp/lex/lexer.h"
#include "modcomp/name_pool.h"

namespace {

// Sorts byte values into character classes and turns operator, pin and keyword text into token
// classes. ClassOf is evaluated for all 256 byte values to fill two constant tables: the class of
// each byte, and whether that class may appear in an identifier. Keywords take another path:
// LookupKeyword asks the name pool's word index for the text, and the slot it finds leads back to
// an entry of kKeywordTable. The pool therefore has to hold the table's texts before the first
// lookup. A compile-time check keeps every text within the room the pool gives it.
constexpr uint8_t ClassOf(int c) {
  switch (c) {
  case '&':
    return CC_AMP;
  case '*':
    return CC_STAR;
  case '\\':
    return CC_BACKSLASH;
  case '^':
    return CC_CARET;
  case ':':
    return CC_COLON;
  case ',':
    return CC_COMMA;
  case '.':
    return CC_DOT;
  case '"':
    return CC_DQUOTE;
  case '=':
    return CC_EQUAL;
  case '!':
    return CC_BANG;
  case '<':
    return CC_LESS;
  case '{':
    return CC_LBRACE;
  case '(':
    return CC_LPAREN;
  case '[':
    return CC_LBRACKET;
  case '-':
    return CC_MINUS;
  case '#':
    return CC_HASH;
  case '%':
    return CC_PERCENT;
  case '+':
    return CC_PLUS;
  case '?':
    return CC_QUESTION;
  case '>':
    return CC_GREATER;
  case '}':
    return CC_RBRACE;
  case ')':
    return CC_RPAREN;
  case ']':
    return CC_RBRACKET;
  case ';':
    return CC_SEMI;
  case '/':
    return CC_SLASH;
  case '\'':
    return CC_SQUOTE;
  case '~':
    return CC_TILDE;
  case '|':
    return CC_BAR;
  case '_':
    return CC_UNDERSCORE;
  // The ten digits are spread over four classes: '0' and '1' have one each, '2' to '7' share
  // CC_OCTAL, and '8' and '9' share CC_DIGIT89. A test for a decimal digit has to accept all four,
  // one for an octal digit the first three.
  case '0':
    return CC_ZERO;
  case '1':
    return CC_ONE;
  case '8':
  case '9':
    return CC_DIGIT89;
  // Hexadecimal letters do not all land here. B and F in either case, and the lower-case e, have
  // classes of their own, so a test for a hexadecimal digit must also accept CC_B, CC_F and
  // CC_LOWER_E.
  case 'A':
  case 'C':
  case 'D':
  case 'E':
  case 'a':
  case 'c':
  case 'd':
    return CC_HEX_LETTER;
  case 'B':
  case 'b':
    return CC_B;
  case 'F':
  case 'f':
    return CC_F;
  case 'L':
  case 'l':
    return CC_L;
  case 'U':
  case 'u':
    return CC_U;
  case 'X':
  case 'x':
    return CC_X;
  case 'e':
    return CC_LOWER_E;
  // Kept apart from the blanks below, which include the carriage return: a CR LF line end reads as
  // one blank followed by one newline.
  case '\n':
    return CC_NEWLINE;
  case '\b':
  case '\t':
  case '\v':
  case '\f':
  case '\r':
  case ' ':
    return CC_SPACE;
  // These two control characters (Ctrl-D and Ctrl-Z in ASCII) count as the end of the input. A
  // zero byte does not; it falls through to CC_INVALID.
  case 0x04:
  case 0x1A:
    return CC_EOF;
  case '$':
  case '@':
  case '`':
    return CC_ODD;
  default:
    break;
  }
  // The switch has already returned for '0', '1', '8' and '9', so this range holds just the digits
  // without a case of their own.
  if (c >= '2' && c <= '7')
    return CC_OCTAL;
  // Reached by the letters the switch leaves over, such as 'g', 'K' or 'z'. The range test relies
  // on the letters being contiguous, as they are in ASCII.
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
    return CC_LETTER;
  // What is left is the zero byte, the other control characters, 0x7F and everything from 0x80 up,
  // so a byte of a multi-byte UTF-8 character is invalid to the lexer.
  return CC_INVALID;
}

// The result is indexed by byte value from 0 to 255. A caller holding a plain char must convert it
// to unsigned char first, since a negative index would fall outside the table.
constexpr CharClassTable MakeClassTable() {
  CharClassTable table{};
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int c = 0; c < 256; ++c)
    table.classes[c] = ClassOf(c);
  return table;
}

// Derived from ClassOf rather than listed separately, so a byte moved to another class changes
// both tables together and they cannot disagree.
constexpr NameCharacterTable MakeNameCharacters() {
  NameCharacterTable table{};
  for (int c = 0; c < 256; ++c)
    table.continues[c] = IsIdentifierClass(ClassOf(c));
  return table;
}

} // namespace

// A const object at namespace scope has internal linkage by default; extern makes the table
// visible to other translation units. The builder runs on constants, so the table is filled before
// any dynamic initialization reads it.
extern const CharClassTable kCharClasses = MakeClassTable();
extern const NameCharacterTable kNameCharacters = MakeNameCharacters();

// Keep this table sorted by text in strcmp order, the order it is given in. Its texts are found
// through the name pool's word index, which holds every entry from the start of a session. The
// values are operator codes, pin numbers, I/O model numbers, built-in ids, event codes,
// storage and type bits: whatever the parser's actions need to tell the members of a class.
constexpr KeywordEntry kKeywordTable[kKeywordCount] = {
    {"!=", 34, 229},
    {"%=", 37, 170},
    {"&=", 37, 102},
    {"*=", 37, 144},
    {"++", 38, 234},
    {"+=", 37, 98},
    {"--", 38, 236},
    {"-=", 37, 111},
    {"/=", 37, 150},
    {"<", 35, 158},
    {"<<", 36, 182},
    {"<<=", 37, 182},
    {"<=", 35, 227},
    {"==", 34, 142},
    {">", 35, 228},
    {">=", 35, 154},
    {">>", 36, 184},
    {">>=", 37, 184},
    {"IO_0", 40, 0},
    {"IO_1", 40, 1},
    {"IO_10", 40, 10},
    {"IO_11", 40, 11},
    {"IO_2", 40, 2},
    {"IO_3", 40, 3},
    {"IO_4", 40, 4},
    {"IO_5", 40, 5},
    {"IO_6", 40, 6},
    {"IO_7", 40, 7},
    {"IO_8", 40, 8},
    {"IO_9", 40, 9},
    {"^=", 37, 116},
    {"__fast", 63, 2},
    {"__lock", 65, 0},
    {"__parity", 66, 0},
    {"__slow", 63, 1},
    {"abs", 42, 1},
    {"ackd", 52, 119},
    {"addr_table_index", 42, 2},
    {"auth", 67, 0},
    {"authenticated", 67, 0},
    {"auto", 54, 4},
    {"bank_index", 42, 3},
    {"baud", 45, 60},
    {"bcd2bin", 42, 4},
    {"bin2bcd", 42, 5},
    {"bind", 62, 120},
    {"bind_info", 68, 0},
    {"bit", 41, 1},
    {"bitshift", 41, 25},
    {"break", 69, 0},
    {"by", 48, 102},
    {"byte", 41, 3},
    {"case", 70, 0},
    {"changeable_type", 71, 0},
    {"char", 57, 16},
    {"charge_pump_enable", 42, 6},
    {"clock", 45, 62},
    {"clockedge", 72, 0},
    {"config", 73, 0},
    {"config_prop", 75, 0},
    {"const", 56, 4096},
    {"continue", 74, 0},
    {"cp", 75, 0},
    {"cp_family", 76, 0},
    {"cp_info", 77, 0},
    {"ded", 44, 63},
    {"default", 78, 0},
    {"device_properties", 79, 0},
    {"device_specific", 64, 3},
    {"director", 80, 0},
    {"do", 81, 0},
    {"double", 57, 256},
    {"dualslope", 41, 15},
    {"edgedivide", 41, 5},
    {"edgelog", 41, 20},
    {"eeprom", 54, 64},
    {"eeprom_memcpy", 42, 8},
    {"else", 82, 0},
    {"enum", 83, 0},
    {"expand_array_info", 84, 0},
    {"extern", 54, 8},
    {"external_name", 85, 0},
    {"external_resource_name", 86, 0},
    {"far", 54, 2048},
    {"fastaccess", 54, 4096},
    {"fb_properties", 87, 0},
    {"fblock", 88, 0},
    {"fblock_director", 42, 9},
    {"float", 57, 128},
    {"flush_completes", 46, 100},
    {"for", 89, 0},
    {"frequency", 41, 6},
    {"get_fblock_count", 42, 10},
    {"get_nv_count", 42, 11},
    {"global", 90, 0},
    {"global_index", 91, 0},
    {"goto", 92, 0},
    {"high_byte", 42, 13},
    {"i2c", 41, 33},
    {"if", 93, 0},
    {"implementation_specific", 94, 0},
    {"implements", 95, 0},
    {"infrared", 41, 22},
    {"infrared_pattern", 41, 23},
    {"input", 39, 1},
    {"input_is_new", 43, 14},
    {"input_value", 43, 15},
    {"int", 57, 2},
    {"interrupt", 96, 0},
    {"invert", 97, 0},
    {"io_change_init", 42, 16},
    {"io_changes", 98, 0},
    {"io_edgelog_single_preload", 42, 17},
    {"io_in", 42, 18},
    {"io_in_ready", 42, 19},
    {"io_in_request", 42, 20},
    {"io_out", 42, 21},
    {"io_out_ready", 42, 22},
    {"io_out_request", 42, 23},
    {"io_preserve_input", 42, 24},
    {"io_select", 42, 25},
    {"io_set_baud", 42, 26},
    {"io_set_clock", 99, 0},
    {"io_set_direction", 42, 28},
    {"io_set_terminal_count", 42, 74},
    {"io_update_occurs", 101, 0},
    {"is_bound", 42, 29},
    {"kbaud", 45, 65},
    {"kestrixwire", 104, 0},
    {"level", 44, 66},
    {"leveldetect", 41, 4},
    {"long", 58, 8},
    {"low_byte", 42, 30},
    {"magcard", 41, 27},
    {"magcard_bitstream", 41, 29},
    {"magtrack1", 41, 28},
    {"make_long", 42, 31},
    {"manufacturing_only", 64, 4},
    {"master", 44, 68},
    {"max", 42, 32},
    {"max_rate_est", 53, 122},
    {"memcpy", 42, 33},
    {"memset", 42, 34},
    {"min", 42, 35},
    {"msg_alloc", 42, 36},
    {"msg_alloc_priority", 42, 37},
    {"msg_arrives", 49, 105},
    {"msg_cancel", 42, 38},
    {"msg_completes", 49, 106},
    {"msg_fails", 49, 107},
    {"msg_free", 42, 39},
    {"msg_in", 60, 40},
    {"msg_out", 60, 41},
    {"msg_receive", 42, 42},
    {"msg_send", 42, 43},
    {"msg_succeeds", 49, 108},
    {"msg_tag", 102, 0},
    {"msg_tag_index", 43, 44},
    {"mtimer", 51, 1},
    {"mux", 44, 69},
    {"muxbus", 41, 43},
    {"network", 103, 0},
    {"nibble", 41, 2},
    {"nonauth", 52, 125},
    {"nonauthenticated", 52, 125},
    {"nonbind", 62, 123},
    {"nonconfig", 105, 1},
    {"nonpriority", 52, 124},
    {"numbits", 45, 71},
    {"nv_array_index", 43, 46},
    {"nv_in_index", 43, 47},
    {"nv_len", 106, 0},
    {"nv_properties", 107, 0},
    {"nv_table_index", 42, 48},
    {"nv_update_completes", 50, 109},
    {"nv_update_fails", 50, 110},
    {"nv_update_occurs", 50, 111},
    {"nv_update_succeeds", 50, 112},
    {"object_disabled", 64, 5},
    {"offchip", 55, 1},
    {"offline", 108, 0},
    {"onchip", 55, 2},
    {"oneshot", 41, 7},
    {"online", 46, 114},
    {"ontime", 41, 16},
    {"output", 39, 2},
    {"output_pin", 61, 72},
    {"parallel", 41, 44},
    {"period", 41, 17},
    {"poll", 42, 49},
    {"polled", 109, 0},
    {"preempt_safe", 110, 0},
    {"priority", 111, 0},
    {"propagate", 42, 50},
    {"pulse", 44, 73},
    {"pulsecount", 41, 14},
    {"pulsewidth", 41, 8},
    {"quad", 57, 1024},
    {"quadrature", 41, 19},
    {"ram", 54, 1024},
    {"range_mod_string", 112, 0},
    {"rate_est", 53, 128},
    {"register", 54, 16},
    {"repeating", 113, 0},
    {"reset", 47, 116},
    {"reset_required", 64, 7},
    {"resp_alloc", 42, 53},
    {"resp_arrives", 49, 117},
    {"resp_cancel", 42, 54},
    {"resp_free", 42, 55},
    {"resp_in", 60, 56},
    {"resp_out", 60, 57},
    {"resp_receive", 42, 58},
    {"resp_send", 42, 59},
    {"return", 114, 0},
    {"sci", 41, 41},
    {"sci_abort", 42, 61},
    {"sci_get_error", 42, 62},
    {"sd_string", 115, 0},
    {"select", 61, 74},
    {"serial", 41, 24},
    {"short", 58, 4},
    {"signed", 57, 64},
    {"single_tc", 44, 76},
    {"sizeof", 116, 0},
    {"slave", 44, 77},
    {"slave_b", 44, 78},
    {"sleep", 117, 0},
    {"spi", 41, 42},
    {"spi_abort", 42, 63},
    {"spi_get_error", 42, 64},
    {"static", 118, 32},
    {"stimer", 51, 2},
    {"stretchedtriac", 41, 13},
    {"struct", 59, 35},
    {"swap_bytes", 42, 67},
    {"switch", 119, 0},
    {"sync", 120, 0},
    {"synchronized", 120, 0},
    {"system", 54, 8192},
    {"timeout", 61, 80},
    {"timer_expires", 121, 0},
    {"timing", 122, 0},
    {"to", 48, 103},
    {"totalcount", 41, 18},
    {"touch", 41, 31},
    {"touch_bit", 42, 68},
    {"touch_byte", 42, 69},
    {"touch_first", 42, 70},
    {"touch_next", 42, 71},
    {"touch_reset", 42, 72},
    {"triac", 41, 11},
    {"triggeredcount", 41, 10},
    {"twostopbits", 44, 82},
    {"typedef", 54, 32768},
    {"unackd", 52, 130},
    {"unackd_rpt", 52, 131},
    {"uninit", 54, 512},
    {"union", 59, 36},
    {"unsigned", 57, 32},
    {"use_stop_condition", 63, 4},
    {"void", 57, 1},
    {"volatile", 56, 8192},
    {"when", 123, 0},
    {"while", 124, 0},
    {"wiegand", 41, 26},
    {"wink", 46, 115},
    {"|=", 37, 107},
};

namespace {

// Walks the whole table at compile time. The lengths are counted by hand because strlen is not a
// constexpr function in standard C++.
constexpr bool KeywordsFitTheirRoom() {
  for (const KeywordEntry& keyword : kKeywordTable) {
    size_t length = 0;
    while (keyword.text[length])
      ++length;
    // The length excludes the terminator. The longest text at present is
    // "io_edgelog_single_preload" with 25 characters, so PaddedRoom(25) must not exceed
    // kKeywordRoom.
    if (PaddedRoom(length) > kKeywordRoom)
      return false;
  }
  return true;
}
// An added keyword that is too long stops the build here, instead of outgrowing its room in the
// pool at run time.
static_assert(KeywordsFitTheirRoom(), "the name pool pads each keyword in kKeywordRoom bytes");

} // namespace

// Returns the token class of a keyword, or 32 for any other text; no table entry uses class 32, so
// the result is unambiguous. The text must be non-null and zero-terminated, while `value` may be
// null. For example, "<<=" returns 37 and stores 182, and both "cp" and "config_prop" return 75
// and store 0.
int LookupKeyword(const char* text, uint16_t* value) {
  size_t length = strlen(text);
  const WordSlot* word = FindWord(text, length, HashWord(text, length));
  // Two cases are not keywords: a text the index does not hold, and a word it holds whose keyword
  // number is 0.
  if (!word || !word->keyword)
    return 32;
  // Keyword numbers start at 1 to leave 0 free for ordinary words, so number 1 is "!=" at index 0.
  // They are positions in the table, so they must be assigned in its present order.
  const KeywordEntry& keyword = kKeywordTable[word->keyword - 1];
  // Written on a match only; for any other text the caller's variable keeps its old content.
  if (value)
    *value = keyword.value;
  return static_cast<int>(keyword.tokenClass);
}
