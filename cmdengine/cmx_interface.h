// The tool-service protocol: the table of entries that every service library exports as
// `CmxInterface`, its records, result codes, command descriptors and message levels.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Marks the one data export of a service library.
#define CMX_EXPORT __attribute__((visibility("default")))

/// Result codes of the entries.
typedef enum tCmxResultCode {
  CMX_OK = 0,
  CMX_LOCKED = 1,                // a session is already open on this service
  CMX_NOT_FOUND = 2,             // the service library cannot be found or loaded
  CMX_SECONDARY_LOCKED = 3,      // the service this one delegates to is busy
  CMX_SECONDARY_FAILED = 4,      // the service this one delegates to cannot be attached
  CMX_INVALID_COMMAND = 5,       // unknown command id, or a malformed parameter
  CMX_INVALID_VALUE = 6,         // the value is not acceptable
  CMX_UNAVAILABLE = 7,           // the entry or feature is not provided
  CMX_SEQUENCE = 8,              // a call out of order (for instance before Init)
  CMX_WRONG_CONTEXT = 9,         // request in the wrong context (exception code only)
  CMX_SYNTAX_ERROR = 10,         // syntax error (exception code only)
  CMX_BAD_COMMAND_SET = 11,      // bad command set (exception code only)
  CMX_FILE_ERROR = 12,           // file I/O error (exception code only)
  CMX_CANNOT_UNLOAD = 13,        // a service library cannot be unloaded (exception code only)
  CMX_UNSPECIFIED = 14,          // unspecified error
  CMX_SERVICE_FIRST = 100,       // 100 to 999: service-specific failures
  CMX_SERVICE_NOT_FAILURE = 1000 // 1000 and above: service-specific, not a failure
} tCmxResultCode;

/// What Execute returns: the result code and two further words (0 from a new service).
typedef struct CmxResult {
  int32_t code;
  int32_t data1;
  int32_t data2;
} CmxResult;

/// Command flags.
enum {
  CMX_CMD_SECRET = 0x01,   // usable and listed only in the engine's internal mode
  CMX_CMD_MULTIPLE = 0x02, // may be assigned more than once per session
  CMX_CMD_REQUIRED = 0x04, // must be assigned before the service runs
  CMX_CMD_UNNAMED = 0x08,  // receives the plain words of a command line
  CMX_CMD_HIDDEN = 0x10    // left out of the general command list
};

/// Which option entry receives a command's value.
enum { CMX_SET_FLAG = 0, CMX_SET_STRING = 1, CMX_SET_NUMBER = 2 };

/// How a command's value is read.
enum { CMX_TYPE_BOOL = 0, CMX_TYPE_STRING = 1, CMX_TYPE_NUMBER = 2, CMX_TYPE_HEX = 3 };

/// The descriptor of one command of a service; the service owns it.
typedef struct CmxCommandInfo {
  int32_t shortName;    // the letter after "-" or "/" in the low byte; 0 = none
  const char* longName; // the name after "--"; NULL = none; matched without regard to case
  uint32_t flags;       // CMX_CMD_...
  int32_t setter;       // CMX_SET_...
  int32_t valueType;    // CMX_TYPE_...
  int32_t helpTextId;   // text id for GetHelpText; 0 = none
} CmxCommandInfo;

/// Message levels: the low bits, and CMX_MSG_COMPLETE on a text that ends a line.
typedef enum tCmxMessageLevel {
  CMX_MSG_INFO = 0,
  CMX_MSG_WARNING = 1,
  CMX_MSG_ERROR = 2,
  CMX_MSG_FATAL = 3,
  CMX_MSG_COMPLETE = 0x80
} tCmxMessageLevel;

/// The message sink given to Init; the text is valid only during the call.
typedef void (*CmxMessageCallback)(int level, const char* text);

/// The table every service library exports under the name `CmxInterface`. Keep the order.
typedef struct CmxInterfaceTable {
  uint32_t version; // 1; a caller refuses a table whose version is 0
  int (*Init)(const char* root, CmxMessageCallback callback, const char* secondary);
  int (*SetOptionFlag)(int commandId, int value);
  int (*SetOptionString)(int commandId, const char* value);
  int (*SetOptionNumber)(int commandId, int value);
  CmxResult (*Execute)(int argumentCount, char** arguments);
  void (*Cancel)(void);
  void (*Unlock)(void);
  int (*GetCommand)(int commandId, const CmxCommandInfo** out);
  int (*GetHelpText)(int commandId, int textId, char** out);
  void (*FreeText)(int commandId, int textId, char* text);
} CmxInterfaceTable;

#define CMX_INTERFACE_VERSION 1u
#define CMX_INTERFACE_SYMBOL "CmxInterface"

#ifdef __cplusplus
}
#endif
