// CCmxService: the base of a class-based tool service. Each service library has one object,
// registered by its constructor and reached through the library's own `CmxInterface`.
#pragma once
#include <string>

#include "cmdengine/cmx_interface.h"

class CCmxService {
public:
  CCmxService();
  virtual ~CCmxService();
  CCmxService(const CCmxService&) = delete;
  CCmxService& operator=(const CCmxService&) = delete;

  /// Opens a session; `secondary` names a service to delegate to, or is null.
  virtual int Init(const std::string& root, CmxMessageCallback callback, const char* secondary) = 0;
  virtual int SetOptionNumber(int commandId, int value);
  virtual int SetOptionString(int commandId, const std::string& value);
  virtual int SetOptionFlag(int commandId, bool value);
  virtual CmxResult Execute(int argumentCount, char** arguments) = 0;
  virtual void Cancel(bool cancel) = 0;
  virtual void Unlock(bool unlock) = 0;
  virtual int GetCommand(int commandId, const CmxCommandInfo** out);
  /// A help text allocated by this library, given back through FreeText.
  virtual int GetHelpText(int commandId, int textId, char** out);
  virtual void FreeText(int commandId, int textId, char* text);

  /// The library's one service object.
  static CCmxService* pService;
};
