// The lexer: the input file records and the input stack; tokens come with the lexer's phase.
#include "modcomp/lexer.h"

#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "modcomp/state.h"

// Keeps the input file records as a linked list in gState.input, in order of registration. A
// record owns copies of its names and, once registered, its stream. Closing ends the streams but
// leaves the records readable; freeing closes first, then empties the whole state.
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
  // Points into the record's own copy of the path, so it is not freed separately.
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
  // Pins the time to the epoch, so the text no longer depends on the file's date.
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
      // The null makes a second close skip this record.
      r->fp = nullptr;
    }
}

void PopAllInputs() {}

void FreeInputFiles() {
  InputState& in = gState.input;
  CloseInputFiles();
  for (FileRecord* r = in.files; r;) {
    // Read before the record holding the link is freed.
    FileRecord* next = r->next;
    MemFreeT(&r->nameAsWritten);
    MemFreeT(&r->fullPath);
    MemFreeT(&r->modifiedText);
    MemFreeT(&r);
    r = next;
  }
  in = InputState{};
}
