// The user-interface data document: settings for the platform's user interfaces, of which the
// one defined is the list of clock speeds to offer.
#pragma once
#include "devdata/xml_folder.h"

class DEVDATA_API CNexoraUIInfo : public CXMLFolder {
public:
  CNexoraUIInfo();
  DEVDATA_COPYABLE(CNexoraUIInfo)
  ~CNexoraUIInfo() override;
  void pushMembers() override;

  /// Stored and returned as it stands.
  CXMLElement oClockSpeeds;
};

/// The document, root element "NexoraUI".
class DEVDATA_API CNexoraUI : public CXMLTopLevelFolder {
public:
  CNexoraUI();
  DEVDATA_COPYABLE(CNexoraUI)
  ~CNexoraUI() override;
  void Init() override;
  void pushMembers() override;
  int32_t LoadFromFile(const char* path, const char* baseFolder = nullptr) override;

  CNexoraUIInfo oUIInfo;
};
