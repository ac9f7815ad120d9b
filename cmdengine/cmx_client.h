// CCmxClient: the caller's side of the service protocol. It loads a service library by name,
// binds the library's own `CmxInterface` and forwards calls, throwing CCmxException on misuse.
#pragma once
#include <string>

#include "cmdengine/cmx_interface.h"
#include "platform/dynamic_library.h"

class CCmxClient {
public:
  CCmxClient();
  /// Attaches at once; a library without its table leaves the client loaded but not attached.
  explicit CCmxClient(const char* service);
  /// A copy holds its own reference on the library that the source loaded.
  CCmxClient(const CCmxClient& other);
  CCmxClient& operator=(const CCmxClient&) = delete;
  virtual ~CCmxClient();

  /// Loads a service library and binds its table; true when a table of a version other than 0
  /// was found. Throws code 9 when already attached and code 2 when the library does not load.
  bool Attach(const char* service);
  /// Frees the library; throws code 13 when it cannot be unloaded.
  void Detach();

  bool IsAttached() const { return table_ != nullptr && module_.IsOpen(); }
  bool IsLoaded() const { return module_.IsOpen(); }
  const std::string& GetServiceName() const { return serviceName_; }
  /// The file the library was loaded from.
  const std::string& GetLibraryPath() const { return module_.Path(); }

  int Init(const std::string& root, CmxMessageCallback callback, const std::string& secondary);
  int SetOptionFlag(int commandId, bool value);
  int SetOptionString(int commandId, const char* value);
  int SetOptionNumber(int commandId, int value);
  CmxResult Execute(int argumentCount, char** arguments);
  void Cancel();
  void Unlock();
  int GetCommand(int commandId, const CmxCommandInfo** out);
  /// Copies the service's text into `out` and gives the service's copy back at once.
  int GetHelpText(int commandId, int textId, std::string& out);

private:
  void Bind();
  void RequireAttached(int32_t code, const char* message) const;

  const CmxInterfaceTable* table_ = nullptr;
  plat::DynamicLibrary module_;
  std::string serviceName_;
};
