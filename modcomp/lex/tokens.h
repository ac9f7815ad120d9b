// Token codes of the model language: the parser's terminals, as the lexer hands them over.
// The numbers are fixed: the keyword table, the grammar and the parse tables all use them.
#pragma once

enum TokenCode {
  TK_FAILED = 0,  // a token that failed to scan
  TK_EOF = 1,     // end of all input
  TK_SEMI = 2,
  TK_LBRACE = 3,
  TK_RBRACE = 4,
  TK_COMMA = 5,
  TK_ELLIPSIS = 6,
  TK_ASSIGN = 7,
  TK_QUESTION = 8,
  TK_COLON = 9,
  TK_OROR = 10,
  TK_ANDAND = 11,
  TK_OR = 12,
  TK_XOR = 13,
  TK_AND = 14,
  TK_PLUS = 15,
  TK_MINUS = 16,
  TK_STAR = 17,
  TK_SLASH = 18,
  TK_PERCENT = 19,
  TK_NOT = 20,
  TK_TILDE = 21,
  TK_ARROW = 22,
  TK_DOT = 23,
  TK_DOTDOT = 24,
  TK_LPAREN = 25,
  TK_RPAREN = 26,
  TK_LBRACKET = 27,
  TK_RBRACKET = 28,
  TK_SCOPE = 29,     // '::'
  TK_CONSTANT = 30,  // integer or character constant
  TK_STRING = 31,    // string literal
  TK_IDENTIFIER = 32,
  TK_TYPENAME = 33,

  // Keyword classes; the keyword's value tells which member of the class was written.
  TK_EQUALITY_OP = 34,    // == !=
  TK_RELATIONAL_OP = 35,  // < <= > >=
  TK_SHIFT_OP = 36,       // << >>
  TK_ASSIGN_OP = 37,      // the ten compound assignments
  TK_INC_DEC = 38,        // ++ --
  TK_DIRECTION = 39,      // input output
  TK_PIN = 40,            // IO_0 to IO_11
  TK_IO_MODEL = 41,       // the I/O object models
  TK_BUILTIN_FUNCTION = 42,
  TK_INDEX_FUNCTION = 43,
  TK_IO_OPTION = 44,
  TK_IO_PARAMETER = 45,
  TK_NODE_EVENT = 46,   // flush_completes online wink
  TK_RESET = 47,        // reset
  TK_RANGE = 48,        // by to
  TK_MESSAGE_EVENT = 49,
  TK_NV_EVENT = 50,
  TK_TIMER = 51,        // mtimer stimer
  TK_SERVICE = 52,      // ackd nonauth ... unackd_rpt
  TK_RATE = 53,         // max_rate_est rate_est
  TK_STORAGE = 54,
  TK_MEMORY = 55,       // offchip onchip
  TK_QUALIFIER = 56,    // const volatile
  TK_BASIC_TYPE = 57,
  TK_SIZE = 58,         // long short
  TK_STRUCT_UNION = 59,
  TK_MESSAGE_OBJECT = 60,
  TK_IO_PIN_OPTION = 61,
  TK_BIND = 62,         // bind nonbind
  TK_IO_SPEED = 63,     // __fast __slow use_stop_condition
  TK_CP_FLAG = 64,
  // One keyword each from here on (two spellings where noted).
  TK_LOCK = 65,  // __lock
  TK_PARITY = 66,  // __parity
  TK_AUTH = 67,  // auth authenticated
  TK_BIND_INFO = 68,
  TK_BREAK = 69,
  TK_CASE = 70,
  TK_CHANGEABLE_TYPE = 71,
  TK_CLOCKEDGE = 72,
  TK_CONFIG = 73,
  TK_CONTINUE = 74,
  TK_CP_KEYWORD = 75,  // config_prop cp
  TK_CP_FAMILY = 76,
  TK_CP_INFO = 77,
  TK_DEFAULT = 78,
  TK_DEVICE_PROPERTIES = 79,
  TK_DIRECTOR = 80,
  TK_DO = 81,
  TK_ELSE = 82,
  TK_ENUM = 83,
  TK_EXPAND_ARRAY_INFO = 84,
  TK_EXTERNAL_NAME = 85,
  TK_EXTERNAL_RESOURCE_NAME = 86,
  TK_FB_PROPERTIES = 87,
  TK_FBLOCK = 88,
  TK_FOR = 89,
  TK_GLOBAL = 90,
  TK_GLOBAL_INDEX = 91,
  TK_GOTO = 92,
  TK_IF = 93,
  TK_IMPLEMENTATION_SPECIFIC = 94,
  TK_IMPLEMENTS = 95,
  TK_INTERRUPT = 96,
  TK_INVERT = 97,
  TK_IO_CHANGES = 98,
  TK_IO_SET_CLOCK = 99,
  // 100 is not used by any keyword.
  TK_IO_UPDATE_OCCURS = 101,
  TK_MSG_TAG = 102,
  TK_NETWORK = 103,
  TK_KESTRIXWIRE = 104,
  TK_NONCONFIG = 105,
  TK_NV_LEN = 106,
  TK_NV_PROPERTIES = 107,
  TK_OFFLINE = 108,
  TK_POLLED = 109,
  TK_PREEMPT_SAFE = 110,
  TK_PRIORITY = 111,
  TK_RANGE_MOD_STRING = 112,
  TK_REPEATING = 113,
  TK_RETURN = 114,
  TK_SD_STRING = 115,
  TK_SIZEOF = 116,
  TK_SLEEP = 117,
  TK_STATIC = 118,
  TK_SWITCH = 119,
  TK_SYNC = 120,  // sync synchronized
  TK_TIMER_EXPIRES = 121,
  TK_TIMING = 122,
  TK_WHEN = 123,
  TK_WHILE = 124,

  TK_LAST_TERMINAL = 124,
  TK_LOOKUP = 125,         // internal: a word or operator still to be looked up
  TK_END_DIRECTIVE = 255,  // end of a directive line in directive-scan and skip modes
};
