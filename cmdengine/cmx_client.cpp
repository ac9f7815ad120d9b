// The service client: loading by name, binding the table and forwarding the entries.
#include "cmdengine/cmx_client.h"

#include "cmdengine/cmx_exception.h"

namespace {
// An address inside the deliverable this client is compiled into, so that a bare library name
// is looked for beside that deliverable.
const void* Here() {
  return reinterpret_cast<const void*>(&Here);
}
} // namespace

CCmxClient::CCmxClient() = default;

// The result of Attach is dropped here, so a caller has to ask IsAttached. If the library does not
// load, the exception leaves the constructor and no client exists.
CCmxClient::CCmxClient(const char* service) {
  Attach(service);
}

// The table is looked up again through the copy's own reference instead of copying the pointer. If
// the source has nothing loaded or sharing fails, the copy has the name but is not attached, and
// nothing is thrown.
CCmxClient::CCmxClient(const CCmxClient& other) : serviceName_(other.serviceName_) {
  // Another reference on the very library the source holds, never a new search by name.
  if (other.module_.IsOpen() && module_.Share(other.module_))
    Bind();
}

CCmxClient::~CCmxClient() {
  // The table lies inside the library, so the pointer is dropped before the library can go away. A
  // failed unload is not reported here, unlike in Detach.
  table_ = nullptr;
  module_.Close();
}

// A missing symbol and a table with version 0 end the same way: table_ is null and the client
// counts as not attached.
void CCmxClient::Bind() {
  auto* table = static_cast<const CmxInterfaceTable*>(module_.FindOwnSymbol(CMX_INTERFACE_SYMBOL));
  table_ = (table && table->version != 0) ? table : nullptr;
}

bool CCmxClient::Attach(const char* service) {
  // Tests the table and not the module, so a client whose library had no usable table may attach
  // again without calling Detach.
  if (table_)
    throw CCmxException(CMX_WRONG_CONTEXT, "Multiple attempts to attach the same client");
  // Stored before loading so that the exception below, and GetServiceName after a failure, give
  // the name that was tried.
  serviceName_ = service ? service : "";
  // A library loaded earlier without a usable table is released before the next load.
  module_.Close();
  if (!module_.Open(serviceName_, Here()))
    throw CCmxException(CMX_NOT_FOUND, "Fail to load service DLL '%s': %s", serviceName_.c_str(),
                        module_.Error().c_str());
  Bind();
  return table_ != nullptr;
}

void CCmxClient::Detach() {
  if (!module_.IsOpen())
    return;
  // A failed unload throws before table_ is cleared, so IsAttached then depends on whether module_
  // still reports itself open.
  if (!module_.Close())
    throw CCmxException(CMX_CANNOT_UNLOAD, "Fail to unload service DLL '%s': %s",
                        serviceName_.c_str(), module_.Error().c_str());
  table_ = nullptr;
}

// The message goes through "%s" because the exception's third argument is a format; a percent sign
// in the message stays plain text.
void CCmxClient::RequireAttached(int32_t code, const char* message) const {
  if (!IsAttached())
    throw CCmxException(code, "%s", message);
}

// Being unattached is code 9 here but code 8 in the later calls. An empty secondary name is passed
// as null, which the service reads as no delegate.
int CCmxClient::Init(const std::string& root, CmxMessageCallback callback,
                     const std::string& secondary) {
  RequireAttached(CMX_WRONG_CONTEXT, "Primary service is not attached");
  // An entry the table leaves null is an ordinary result, 7, while a missing attachment throws.
  if (!table_->Init)
    return CMX_UNAVAILABLE;
  return table_->Init(root.c_str(), callback, secondary.empty() ? nullptr : secondary.c_str());
}

int CCmxClient::SetOptionFlag(int commandId, bool value) {
  RequireAttached(CMX_SEQUENCE, "Service is not initialized");
  if (!table_->SetOptionFlag)
    return CMX_UNAVAILABLE;
  return table_->SetOptionFlag(commandId, value ? 1 : 0);
}

int CCmxClient::SetOptionString(int commandId, const char* value) {
  RequireAttached(CMX_SEQUENCE, "service is not initialized");
  if (!table_->SetOptionString)
    return CMX_UNAVAILABLE;
  return table_->SetOptionString(commandId, value);
}

int CCmxClient::SetOptionNumber(int commandId, int value) {
  RequireAttached(CMX_SEQUENCE, "service is not initialized");
  if (!table_->SetOptionNumber)
    return CMX_UNAVAILABLE;
  return table_->SetOptionNumber(commandId, value);
}

CmxResult CCmxClient::Execute(int argumentCount, char** arguments) {
  RequireAttached(CMX_SEQUENCE, "service is not initialized");
  if (!table_->Execute)
    return CmxResult{CMX_UNAVAILABLE, 0, 0};
  return table_->Execute(argumentCount, arguments);
}

// Does nothing on an unattached client instead of throwing, so it can be called in any state;
// Unlock works the same way.
void CCmxClient::Cancel() {
  if (IsAttached() && table_->Cancel)
    table_->Cancel();
}

void CCmxClient::Unlock() {
  if (IsAttached() && table_->Unlock)
    table_->Unlock();
}

int CCmxClient::GetCommand(int commandId, const CmxCommandInfo** out) {
  RequireAttached(CMX_SEQUENCE, "service is not initialized");
  if (!table_->GetCommand)
    return CMX_UNAVAILABLE;
  return table_->GetCommand(commandId, out);
}

int CCmxClient::GetHelpText(int commandId, int textId, std::string& out) {
  RequireAttached(CMX_SEQUENCE, "service is not initialized");
  // Both entries are required, since a text fetched without FreeText could not be given back.
  if (!table_->GetHelpText || !table_->FreeText)
    return CMX_UNAVAILABLE;
  char* text = nullptr;
  int code = table_->GetHelpText(commandId, textId, &text);
  // The text is copied before it is returned to the library that allocated it. On a failure code
  // or a null text, out keeps its old content.
  if (code == CMX_OK && text) {
    out = text;
    table_->FreeText(commandId, textId, text);
  }
  return code;
}
