// The user-interface data document.
#include "devdata/nexora_ui.h"

// Builds the settings document as a tree of member objects: each constructor sets its tag and
// value text, then registers its child elements through pushMembers, and loading passes the path
// and base folder unchanged to the folder base.
CNexoraUIInfo::CNexoraUIInfo() {
  PutTag("UIInfo");
  SetValueText("UIInfo");
  oClockSpeeds.PutTag("ClockSpeeds");
  CNexoraUIInfo::pushMembers();
}

CNexoraUIInfo::~CNexoraUIInfo() = default;

void CNexoraUIInfo::pushMembers() {
  SetMembers({&oClockSpeeds});
}

CNexoraUI::CNexoraUI() {
  PutTag("NexoraUI");
  SetValueText("NexoraUI");
  CNexoraUI::Init();
}

CNexoraUI::~CNexoraUI() = default;

void CNexoraUI::Init() {
  oContents.Init();
  oContents.oFormat = 1;
  oContents.oContent = 1;
  pushMembers();
}

void CNexoraUI::pushMembers() {
  SetMembers({&oContents, &oUIInfo});
}

int32_t CNexoraUI::LoadFromFile(const char* path, const char* baseFolder) {
  return CXMLFolder::LoadFromFile(path, baseFolder);
}
