// The compiler's tool-service table: the option table, the protocol's lock and thin wrappers
// over the plain exports.
#include <stdlib.h>
#include <string.h>

#include "cmdengine/cmx_interface.h"
#include "modcomp/api.h"
#include "modcomp/state.h"
#include "platform/module.h"

namespace {

/// One row of the option table: the command id and its descriptor.
struct OptionDescriptor {
  int id;
  CmxCommandInfo info;
};

constexpr uint32_t kHiddenMultiple = CMX_CMD_MULTIPLE | CMX_CMD_HIDDEN;

// The compiler's commands, in id order (FindOptionDescriptor relies on nothing else).
const OptionDescriptor kOptionTable[] = {
    {OPT_IGNORECWD, {'w', "ignorecwd", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 374}},
    {OPT_HEADROOM, {'h', "headroom", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 375}},
    {OPT_PATHINMSG, {'p', "pathinmsg", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 371}},
    {OPT_IMFOLDER, {'o', "imfolder", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 369}},
    {OPT_STMTINFO, {0, "stmtinfo", CMX_CMD_HIDDEN, CMX_SET_FLAG, CMX_TYPE_BOOL, 0}},
    {OPT_MULTITASKING, {0, "multitasking", CMX_CMD_SECRET, CMX_SET_FLAG, CMX_TYPE_BOOL, 0}},
    {OPT_REGRESSION, {0, "regression", CMX_CMD_SECRET, CMX_SET_FLAG, CMX_TYPE_BOOL, 0}},
    {OPT_TOLERATETRAPS, {0, "toleratetraps", CMX_CMD_SECRET, CMX_SET_FLAG, CMX_TYPE_BOOL, 0}},
    {OPT_ERRORNUMBERS, {'e', "errornumbers", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 367}},
    {OPT_RELAXEDCASTING, {'c', "relaxedcasting", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 365}},
    {OPT_INCLUDE, {'I', "include", CMX_CMD_MULTIPLE, CMX_SET_STRING, CMX_TYPE_STRING, 368}},
    {OPT_DEFINE, {'D', "define", CMX_CMD_MULTIPLE, CMX_SET_STRING, CMX_TYPE_STRING, 366}},
    {OPT_STDOUT, {'s', "stdout", CMX_CMD_HIDDEN, CMX_SET_STRING, CMX_TYPE_STRING, 372}},
    {OPT_BINARYPROGID, {'B', "binaryprogid", CMX_CMD_HIDDEN, CMX_SET_STRING, CMX_TYPE_STRING, 386}},
    {OPT_BASENAME, {'O', "basename", 0, CMX_SET_STRING, CMX_TYPE_STRING, 370}},
    {OPT_TABSTOPS, {'t', "tabstops", 0, CMX_SET_STRING, CMX_TYPE_STRING, 373}},
    {OPT_WINMSG, {0, "winmsg", CMX_CMD_HIDDEN, CMX_SET_FLAG, CMX_TYPE_BOOL, 0}},
    {OPT_KERNELDBG, {'k', "kerneldbg", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 377}},
    {OPT_NORESETEVENT, {'r', "noresetevent", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 378}},
    {OPT_NOEVENTNOTIFY, {'n', "noeventnotify", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 379}},
    {OPT_NOFUNCEXEC, {'x', "nofuncexec", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 380}},
    {OPT_NONODERECOV, {0, "nonoderecov", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 381}},
    {OPT_RECOVONLY, {0, "recovonly", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 382}},
    {OPT_EXPANDSTATEMENTS, {'E', "expandstatements", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 383}},
    {OPT_OPTIMIZATION, {'z', "optimization", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 384}},
    {OPT_FINAL, {'F', "final", CMX_CMD_HIDDEN, CMX_SET_STRING, CMX_TYPE_STRING, 385}},
    {OPT_PROGRAMID, {'P', "programid", 0, CMX_SET_STRING, CMX_TYPE_STRING, 376}},
    {OPT_BREVIK, {0, "brevik", CMX_CMD_HIDDEN, CMX_SET_FLAG, CMX_TYPE_BOOL, 452}},
    {OPT_DEBUGFILE14, {0, "debugfile14", CMX_CMD_HIDDEN, CMX_SET_FLAG, CMX_TYPE_BOOL, 523}},
    {OPT_DEBUGFILE15, {0, "debugfile15", CMX_CMD_HIDDEN, CMX_SET_FLAG, CMX_TYPE_BOOL, 561}},
    {OPT_MODE, {0, "mode", kHiddenMultiple, CMX_SET_STRING, CMX_TYPE_STRING, 0}},
#if MDC_TARGET_LETTER == 'S'
    {OPT_NVMAX, {0, "nvmax", 0, CMX_SET_NUMBER, CMX_TYPE_NUMBER, 564}},
    {OPT_ALIASMAX, {0, "aliasmax", 0, CMX_SET_NUMBER, CMX_TYPE_NUMBER, 565}},
    {OPT_FBMAX, {0, "fbmax", 0, CMX_SET_NUMBER, CMX_TYPE_NUMBER, 566}},
#endif
};

constexpr int kServiceTextFirst = 364;  // help text of id 0, number -1
constexpr int kServiceTextSecond = 558; // help text of id 0, number -2

/// The protocol's state beside the compiler session.
struct ServiceState {
  bool locked; // set by Init, cleared by Execute after its compile and by Unlock
  char* root;  // heap copy of the install root, kept while the lock is held
};
// Static storage zeroes this at load, so the service starts unlocked with a null root.
ServiceState gService;

// Scans the rows in turn and gives null for an id without one, such as OPT_NVMAX in a build whose
// letter is not S. The row is static, so callers may hand out pointers into it that nobody frees.
const OptionDescriptor* FindOptionDescriptor(int id) {
  for (const OptionDescriptor& row : kOptionTable)
    if (row.id == id)
      return &row;
  return nullptr;
}

// Checks the bounds only: an id can pass here and still have no row, which MdcCmxGetCommand
// reports as CMX_UNAVAILABLE rather than CMX_INVALID_COMMAND.
bool InRange(int id) {
  return id >= 0 && id <= kLastOptionId;
}

/// The text number a help request names, or 0 when the request names none.
int HelpTextNumber(int id, int number) {
  if (id == 0 && number == -1)
    return kServiceTextFirst;
  if (id == 0 && number == -2)
    return kServiceTextSecond;
  // A positive number must be the row's own: OPT_HEADROOM with 375 gives 375, with 374 it gives 0.
  // A row whose helpTextId is 0 therefore has no text to ask for.
  const OptionDescriptor* row = FindOptionDescriptor(id);
  return row && number > 0 && row->info.helpTextId == number ? number : 0;
}

// Nulling the root makes a repeated call harmless, as when the library is unloaded after Execute
// or Unlock has already released the lock.
void ReleaseLock() {
  free(gService.root);
  gService.root = nullptr;
  gService.locked = false;
}

__attribute__((destructor)) void ReleaseServiceOnUnload() {
  ReleaseLock();
}

// The lock is taken before anything can fail, so an Init that returns CMX_UNAVAILABLE or
// CMX_UNSPECIFIED still holds it, and another Init gets CMX_SECONDARY_LOCKED until the lock is
// released.
int MdcCmxInit(const char* root, CmxMessageCallback callback, const char* secondary) {
  plat::ModuleScope guard(nxThisModule());
  if (gService.locked)
    return CMX_SECONDARY_LOCKED;
  gService.locked = true;
  if (secondary)
    return CMX_UNAVAILABLE;
  // MdcInit gives 0 when a session is already open, and also when its start left any message level
  // above zero.
  if (MdcInit(root, callback) == 0)
    return CMX_UNSPECIFIED;
  free(gService.root);
  // A null root is replaced because strdup needs a string; after a successful Init gService.root
  // is thus non-null, which the help text calls test.
  gService.root = strdup(root ? root : "");
  return gService.root ? CMX_OK : CMX_UNSPECIFIED;
}

// Serves number options as well as flags, since ApplyFlagOption takes both as an int. CMX_OK means
// that the body ran without an abort, not that the id had an effect.
int MdcCmxSetOptionFlag(int id, int value) {
  if (!gService.locked)
    return CMX_SEQUENCE;
  plat::ModuleScope guard(nxThisModule());
  // Calls the guarded setter directly because MdcSetOptionFlag returns nothing and would lose the
  // outcome.
  return SetFlagOptionGuarded(id, value) ? CMX_OK : CMX_UNSPECIFIED;
}

int MdcCmxSetOptionString(int id, const char* text) {
  if (!gService.locked)
    return CMX_SEQUENCE;
  // MdcSetOptionString takes its own module guard and returns 0 only for an accepted text; a
  // refused value, an abort and a closed session all become CMX_INVALID_VALUE.
  return MdcSetOptionString(id, text) == 0 ? CMX_OK : CMX_INVALID_VALUE;
}

CmxResult MdcCmxExecute(int argc, char** argv) {
  if (!gService.locked)
    return CmxResult{CMX_SEQUENCE, 0, 0};
  // The one argument is the source path. A wrong count returns before the compile, so the lock
  // stays held and the caller can try again.
  if (argc != 1 || !argv)
    return CmxResult{CMX_INVALID_VALUE, 0, 0};
  // The compiler's own result is passed on: 0 for nothing worse than a warning, 1 for worse, 2
  // when the compile could not start. The lock is released in all three cases.
  int result = KestrixCCompiler(argv[0]);
  ReleaseLock();
  return CmxResult{result, 0, 0};
}

// Needs no lock: it only sets an atomic flag, which PollCancel later turns into a severe level.
// The next session start clears the flag.
void MdcCmxCancel() {
  MdcCancel();
}

// Gives up the protocol's lock only; a compiler session that Init opened stays open, because only
// a compile ends it.
void MdcCmxUnlock() {
  ReleaseLock();
}

int MdcCmxGetCommand(int id, const CmxCommandInfo** out) {
  if (!gService.locked) {
    // The output is cleared on this path too, so a caller that ignores the result finds null
    // rather than a stale pointer.
    if (out)
      *out = nullptr;
    return CMX_SEQUENCE;
  }
  if (!out)
    return CMX_UNSPECIFIED;
  *out = nullptr;
  if (!InRange(id))
    return CMX_INVALID_COMMAND;
  const OptionDescriptor* row = FindOptionDescriptor(id);
  if (!row)
    return CMX_UNAVAILABLE;
  *out = &row->info;
  return CMX_OK;
}

int MdcCmxGetHelpText(int id, int number, char** out) {
  plat::ModuleScope guard(nxThisModule());
  if (out)
    *out = nullptr;
  if (!gService.locked)
    return CMX_SEQUENCE;
  // A held lock without a root means that Init failed after taking the lock.
  if (!out || !gService.root)
    return CMX_UNSPECIFIED;
  if (!InRange(id))
    return CMX_INVALID_COMMAND;
  int text = HelpTextNumber(id, number);
  if (text == 0)
    return CMX_UNAVAILABLE;
  *out = ReadMessageText(text);
  return CMX_OK;
}

// Takes back a text from MdcCmxGetHelpText, with the same id and number. It must come before
// Execute or Unlock, since without the lock it returns without freeing.
void MdcCmxFreeText(int id, int number, char* text) {
  if (!gService.locked || !gService.root || !InRange(id))
    return;
  // The negative numbers need their own test: for id 0 and -1 HelpTextNumber gives 364, which
  // never equals the number passed in.
  if ((number < 0 && id == 0) || (number > 0 && HelpTextNumber(id, number) == number))
    free(text);
}

} // namespace

// The entries are positional, so their order must match CmxInterfaceTable; MdcCmxSetOptionFlag
// fills two of them. The extern "C" also gives this const object external linkage, which a
// namespace-scope const otherwise lacks.
extern "C" CMX_EXPORT const CmxInterfaceTable CmxInterface = {
    CMX_INTERFACE_VERSION, MdcCmxInit,        MdcCmxSetOptionFlag, MdcCmxSetOptionString,
    MdcCmxSetOptionFlag,   MdcCmxExecute,     MdcCmxCancel,        MdcCmxUnlock,
    MdcCmxGetCommand,      MdcCmxGetHelpText, MdcCmxFreeText};
