// The transceiver document and the merge of the user's transceivers.
#include "devdata/std_xcvr.h"

#include "devdata/filename.h"
#include "devdata/xml_node.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace {
/// Gives every element member of a folder its tag and the default "Unassigned".
void InitElements(std::initializer_list<std::pair<CXMLPersistent*, const char*>> members) {
  // The list holds pointers, so copying each pair into the loop variables still initialises the
  // real member.
  for (auto [member, tag] : members)
    member->Init(tag, "Unassigned");
}
} // namespace

// ---- Channel, timing, mode

CTransceiverChannel::CTransceiverChannel() {
  PutTag("Channel");
  SetValueText("Channel");
  CTransceiverChannel::Init();
}

CTransceiverChannel::~CTransceiverChannel() = default;

void CTransceiverChannel::Init() {
  InitElements({{&oComm_mode, "comm_mode"},
                {&oOsc_accuracy, "osc_accuracy"},
                {&oOsc_wakeup, "osc_wakeup"},
                {&oComm_rate, "comm_rate"},
                {&oMax_priority, "max_priority"},
                {&oDefault_priority_slots, "default_priority_slots"},
                {&oMin_clockID, "min_clockID"},
                {&oMax_clockID, "max_clockID"},
                {&oAvg_pkt_size, "avg_pkt_size"}});
  // Set apart from the others because InitElements gives "Unassigned", while this element's
  // default is a hexadecimal text.
  oFlags.Init("flags", "0xFFFF");
  pushMembers();
}

// The list holds addresses inside this very object, so each object has to build its own; a list
// taken over from another object would point at that object's elements.
void CTransceiverChannel::pushMembers() {
  SetMembers({&oComm_mode, &oOsc_accuracy, &oOsc_wakeup, &oComm_rate, &oMax_priority,
              &oDefault_priority_slots, &oMin_clockID, &oMax_clockID, &oAvg_pkt_size, &oFlags});
}

CTransceiverTiming::CTransceiverTiming() {
  PutTag("Timing");
  SetValueText("Timing");
  CTransceiverTiming::Init();
}

CTransceiverTiming::~CTransceiverTiming() = default;

void CTransceiverTiming::Init() {
  InitElements({{&oRcv_start_delay, "rcv_start_delay"},
                {&oRcv_end_delay, "rcv_end_delay"},
                {&oIndeterm_time, "indeterm_time"},
                {&oMin_interpkt, "min_interpkt"},
                {&oPreamble, "preamble"},
                {&oTurnaround, "turnaround"},
                {&oMissed_pream, "missed_pream"},
                {&oPacket_qual, "packet_qual"}});
  pushMembers();
}

void CTransceiverTiming::pushMembers() {
  SetMembers({&oRcv_start_delay, &oRcv_end_delay, &oIndeterm_time, &oMin_interpkt, &oPreamble,
              &oTurnaround, &oMissed_pream, &oPacket_qual});
}

CTransceiverModeSpec::CTransceiverModeSpec() {
  PutTag("ModeSpec");
  SetValueText("ModeSpec");
  CTransceiverModeSpec::Init();
}

CTransceiverModeSpec::~CTransceiverModeSpec() = default;

void CTransceiverModeSpec::Init() {
  InitElements({{&oChan_bit_rate, "chan_bit_rate"},
                {&oAlt_rate_tag, "alt_rate_tag"},
                {&oXcvr_cntrls_pream, "xcvr_cntrls_pream"},
                {&oWakeup_pin_dir, "wakeup_pin_dir"},
                {&oXcvr_gp_data, "xcvr_gp_data"},
                {&oAllow_node_override, "allow_node_override"}});
  pushMembers();
}

void CTransceiverModeSpec::pushMembers() {
  SetMembers({&oChan_bit_rate, &oAlt_rate_tag, &oXcvr_cntrls_pream, &oWakeup_pin_dir,
              &oXcvr_gp_data, &oAllow_node_override});
}

// Brings xcvr_gp_data to its in-memory form, upper-case digits without a prefix, which Save relies
// on. A failed load returns before the text is touched.
int32_t CTransceiverModeSpec::Load(pugi::xml_node element) {
  int32_t result = CXMLFolder::Load(element);
  if (result < 0)
    return result;
  // Changing the case first lets one search for 'X' find both "0x" and "0X".
  std::string data = plat::ToUpper(oXcvr_gp_data);
  size_t x = data.find('X');
  // Everything up to and including the first X goes: "0x0e01" has become "0X0E01", x is 1, two
  // characters are erased and "0E01" remains. A text without an X, or starting with one, keeps its
  // full length.
  if (x != std::string::npos && x > 0)
    data.erase(0, x + 1);
  oXcvr_gp_data = data;
  return result;
}

// Puts back the prefix that Load removed, so "0E01" is written as "0x0E01". Only the XML element
// is changed; the member keeps its bare digits, so saving twice does not add the prefix twice. The
// prefix is added unconditionally, so the member must not carry one already.
pugi::xml_node CTransceiverModeSpec::Save(pugi::xml_node parent, int depth) {
  pugi::xml_node element = CXMLFolder::Save(parent, depth);
  std::string data;
  if (getElementValue(element, "xcvr_gp_data", data))
    setElementValue(element, "xcvr_gp_data", ("0x" + data).c_str());
  return element;
}

CTransceiverModeSpec2::CTransceiverModeSpec2() {
  oStandard_threshold.Init("standard_threshold", "TRUE");
  CTransceiverModeSpec2::pushMembers();
}

CTransceiverModeSpec2::~CTransceiverModeSpec2() = default;

void CTransceiverModeSpec2::Init() {
  CTransceiverModeSpec::Init();
  oStandard_threshold.Init("standard_threshold", "TRUE");
  pushMembers();
}

void CTransceiverModeSpec2::pushMembers() {
  // The base call sets the list anew before the extra element is appended, so calling this
  // repeatedly does not register that element twice.
  CTransceiverModeSpec::pushMembers();
  members_.push_back(&oStandard_threshold);
}

// ---- Transceivers

CTransceiver::CTransceiver() {
  PutTag("Transceiver");
  SetValueText("Transceiver");
  CTransceiver::Init();
}

CTransceiver::CTransceiver(const char* name) : CTransceiver() {
  oName = name;
}

CTransceiver::~CTransceiver() = default;

// Resets only the simple members. oTiming, oChannel and oModeSpec get their defaults from their
// own constructors, and calling Init again leaves their contents alone.
void CTransceiver::Init() {
  oVeritagApproved.Init("VeritagApproved", false);
  oName.Init("Name", "Unassigned");
  oStd_id.Init("std_id", "Unassigned");
  oSupport_level.Init("support_level", "Unassigned");
  oChannelTypeNumber.Init("ChannelTypeNumber", "0");
  oStd_xcvr_id.Init("std_xcvr_id", "0");
  oUsesKestrixComPort.Init("UsesKestrixComPort", true);
  pushMembers();
}

void CTransceiver::pushMembers() {
  SetMembers({&oVeritagApproved, &oName, &oStd_id, &oSupport_level, &oChannelTypeNumber,
              &oStd_xcvr_id, &oUsesKestrixComPort, &oTiming, &oChannel, &oModeSpec});
}

CTransceiver2::CTransceiver2() {
  oSignalStrengthIndicator.Init("SignalStrengthIndicator", false);
  oSupportAlternateClockRates.Init("SupportAlternateClockRates", false);
  CTransceiver2::pushMembers();
}

CTransceiver2::CTransceiver2(const char* name) : CTransceiver2() {
  oName = name;
}

CTransceiver2::~CTransceiver2() = default;

void CTransceiver2::Init() {
  CTransceiver::Init();
  oSignalStrengthIndicator.Init("SignalStrengthIndicator", false);
  oSupportAlternateClockRates.Init("SupportAlternateClockRates", false);
  pushMembers();
}

void CTransceiver2::pushMembers() {
  CTransceiver::pushMembers();
  members_.insert(members_.end(), {&oSignalStrengthIndicator, &oSupportAlternateClockRates});
}

CTransceiver3::CTransceiver3() {
  CTransceiver3::pushMembers();
}

CTransceiver3::CTransceiver3(const char* name) : CTransceiver3() {
  oName = name;
}

CTransceiver3::~CTransceiver3() = default;

void CTransceiver3::Init() {
  CTransceiver2::Init();
  oModeSpec2.Init();
  pushMembers();
}

// Written out in full instead of extending the inherited list, because oModeSpec2 has to take the
// place of oModeSpec rather than stand beside it.
void CTransceiver3::pushMembers() {
  SetMembers({&oVeritagApproved, &oName, &oStd_id, &oSupport_level, &oChannelTypeNumber,
              &oStd_xcvr_id, &oUsesKestrixComPort, &oTiming, &oChannel, &oModeSpec2,
              &oSignalStrengthIndicator, &oSupportAlternateClockRates});
}

int32_t CTransceiver3::Load(pugi::xml_node element) {
  int32_t result = CXMLFolder::Load(element);
  // oModeSpec is not in the member list, so the load fills only oModeSpec2. Copying it over lets
  // code that knows just the base class see the loaded mode values. The copy runs one way: a later
  // change to either object does not reach the other.
  oModeSpec.AssignFrom(oModeSpec2);
  return result;
}

int32_t CTransceiver3::LoadFromFile(const char* path, const char* baseFolder) {
  int32_t result = CXMLFolder::LoadFromFile(path, baseFolder);
  oModeSpec.AssignFrom(oModeSpec2);
  return result;
}

void CTransceiver3::AssignFrom(const CXMLPersistent& other) {
  CXMLFolder::AssignFrom(other);
  // The folder's assignment works on registered members, so the unregistered oModeSpec has to be
  // brought into line here as well.
  oModeSpec.AssignFrom(oModeSpec2);
}

CTransceivers::CTransceivers() {
  SetValueText("Transceivers");
  CTransceivers::Init();
}

CTransceivers::~CTransceivers() = default;
CTransceivers2::~CTransceivers2() = default;
CTransceivers3::~CTransceivers3() = default;

void CTransceivers::Init() {
  setTags("Transceivers", "Transceiver", "Name");
  pushMembers();
}

// ---- Documents

CStdXcvr::CStdXcvr() {
  PutTag("StdXcvr");
  SetValueText("StdXcvr");
  CStdXcvr::Init();
}

CStdXcvr::~CStdXcvr() = default;

void CStdXcvr::Init() {
  // Has to precede the assignments below, since initialising the contents afterwards could undo
  // them.
  oContents.Init();
  oContents.oFileDescription = "Standard Transceivers file";
  oContents.oFormat = 1;
  oContents.oContent = 1;
  pushMembers();
}

void CStdXcvr::pushMembers() {
  SetMembers({&oContents, &oTransceivers});
}

int32_t CStdXcvr::LoadFromFile(const char* path, const char* baseFolder) {
  return CXMLFolder::LoadFromFile(path, baseFolder);
}

CStdXcvr2::CStdXcvr2() {
  CStdXcvr2::pushMembers();
}
CStdXcvr2::~CStdXcvr2() = default;

void CStdXcvr2::Init() {
  CStdXcvr::Init();
  pushMembers();
}

void CStdXcvr2::pushMembers() {
  SetMembers({&oContents, &oTransceivers2});
}

CStdXcvr3::CStdXcvr3() {
  CStdXcvr3::pushMembers();
}
CStdXcvr3::~CStdXcvr3() = default;

void CStdXcvr3::Init() {
  CStdXcvr2::Init();
  oTransceivers3.Init();
  pushMembers();
}

// Leaves out the transceiver lists inherited from the two base documents; entries of this document
// are found in oTransceivers3 alone.
void CStdXcvr3::pushMembers() {
  SetMembers({&oContents, &oTransceivers3});
}

// Loads the given file, then adds the entries of a UserXcvr.xml lying in the same folder. Loading
// the user file itself stops after the first step.
int32_t CStdXcvr3::LoadFromFile(const char* path, const char* baseFolder) {
  // The user file is found in any letter case, so it is known in any case too: it is never
  // merged into itself.
  bool isUserFile = plat::EqualsNoCase(CFilename(path ? path : "").GetName(), "UserXcvr");
  int32_t result = CStdXcvr2::LoadFromFile(path, baseFolder);
  if (isUserFile)
    return result;
  CFilename absolute;
  CFilename(path ? path : "").GetAbsolute(absolute, baseFolder);
  // The folder is taken from the absolute path, so a relative path is resolved against baseFolder
  // first. The name is appended without a separator, so GetPath has to end in one.
  std::string userPath = plat::FindFileAnyCase(absolute.GetPath() + "UserXcvr.xml");
  // The user file is optional; without it the result of the first load stands.
  if (userPath.empty())
    return result;
  CStdXcvr3 user;
  // Calls this same method on a second document. The name now matches "UserXcvr", so the inner
  // call returns before looking for a user file and the recursion ends there.
  result = user.LoadFromFile(userPath.c_str());
  if (result < 0)
    return result;
  // The standard entry wins: a user transceiver comes in only with a new name and a new id.
  for (int i = 0; i < user.oTransceivers3.Count(); ++i) {
    CTransceiver3* source = user.oTransceivers3[i];
    int id = static_cast<int>(source->oStd_id);
    // Either match is enough to skip the entry. If the standard list holds "A" with id 4, a user's
    // "B" with id 4 is left out, while "B" with id 30 comes in. Entries added earlier in this loop
    // are searched too, so a following "C" with id 30 is skipped: within the user file the first
    // one wins.
    if (oTransceivers3.Find(source->oName.c_str()) || oTransceivers3.FindByID(id))
      continue;
    if (CTransceiver3* added = oTransceivers3.Add(source->oName.c_str()))
      added->AssignFrom(*source);
  }
  return result;
}
