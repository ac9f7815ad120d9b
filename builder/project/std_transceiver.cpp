// The standard transceiver lookup: the document loaded once, the record found once, and the
// record's texts converted on every call.
#include "builder/project/std_transceiver.h"

#include "builder/model/xif_file.h"
#include "builder/project/kaw_exception.h"
#include "builder/project/preferences.h"
#include "builder/project/text_rules.h"
#include "builder/service/builder_console.h"

namespace {

// Message ids: 33 to 36 and 39 travel in a CKawException and end the call, while 37 and 38 only go
// to the console and the lookup carries on.
constexpr unsigned kCannotLoad = 33;     // the document cannot be loaded
constexpr unsigned kNotStandard = 34;    // the server declares no standard transceiver
constexpr unsigned kIdNotFound = 35;     // no transceiver of the declared id
constexpr unsigned kNameNotFound = 36;   // no transceiver of the chosen name
constexpr unsigned kLoadedTrace = 37;    // "Loaded data for the %s transceiver"
constexpr unsigned kMismatchHint = 38;   // the chosen one is not the server's own
constexpr unsigned kMalformedField = 39; // a field that is not a number
constexpr int kMismatchCode = 8002;

// Cells of the server's interface file that declare its transceiver (row 3).
constexpr int kTransceiverRow = 3;
// The flag matters only when the project names no transceiver. The id is used either way, as the
// search key or for comparison with the named record.
constexpr int kStandardFlagCell = 0;
constexpr int kStandardIdCell = 1;

} // namespace

// Only stores the pointers, so the three objects must still be alive when the first getter runs
// the lookup, not just during construction.
CStdTransceiver::CStdTransceiver(CBuilderConsole* console, CPreferences* preferences,
                                 CXifFile* serverInterface)
    : console(console), preferences(preferences), serverInterface(serverInterface) {}

CStdTransceiver::~CStdTransceiver() = default;

// Works in two stages that are remembered separately: `loaded` spares a second read of the
// document, `record` a second search. Each is set only after its stage succeeds, so after a throw
// the next call resumes at the stage that failed. Once `record` is set, a later change of the
// project's transceiver no longer affects this object.
CTransceiver3* CStdTransceiver::GetRecord() {
  if (!loaded) {
    int32_t result = document.LoadFromFile("$StdXcvrTyp$");
    // The negative result is passed on as unsigned, so -1 goes into the exception as 4294967295.
    if (result < 0)
      throw CKawException(kawXcvrDatabase, kCannotLoad, static_cast<unsigned>(result));
    loaded = true;
  }
  if (record)
    return record;

  std::string name = preferences->GetTransceiver();
  // Read before the choice is made, because a transceiver chosen by name is also compared with the
  // declared id.
  const CXifFile::Row& row = serverInterface->GetRow(kTransceiverRow);
  int standard = row[kStandardFlagCell].Get();
  int declaredId = row[kStandardIdCell].Get();
  CTransceiver3* found;
  if (!name.empty()) {
    found = document.oTransceivers3.Find(name.c_str());
    if (!found)
      throw CKawException(kawXcvrNotFound, kNameNotFound, name.c_str());
    // A different id is reported but does not stop the build's choice: with 4 declared and 7
    // found, the record with 7 is still returned.
    if (static_cast<int>(found->oStd_id) != declaredId)
      console->info(kMismatchCode, kMismatchHint, declaredId, name.c_str());
  } else {
    // The flag is tested before the id, so the declared id is not searched for when the server
    // declares no standard transceiver.
    if (standard == 0)
      throw CKawException(kawUnsupportedXcvr, kNotStandard);
    found = document.oTransceivers3.FindByID(declaredId);
    if (!found)
      throw CKawException(kawXcvrIdNotFound, kIdNotFound, declaredId);
  }
  console->trace(kLoadedTrace, found->oName.c_str());
  // Set last, after every check has passed. It points into `document`, which must therefore not be
  // reloaded while the record is in use.
  record = found;
  return record;
}

// Like the other getters it goes through GetRecord, so whichever is called first runs the lookup
// and may throw its errors.
std::string CStdTransceiver::GetName() {
  return GetRecord()->oName;
}

// Returns the same member as GetChannelTypeNumber but as plain text, so it also works when that
// text is not a number.
std::string CStdTransceiver::GetChannelType() {
  return GetRecord()->oChannelTypeNumber;
}

// Reads base 10 only, so "0x10" and an empty text throw. The unsigned result is cast back to int,
// which restores a minus sign: "-5" parses as 4294967291 and returns -5.
int CStdTransceiver::Number(const char* field, const CXMLPersistent& member) {
  unsigned value;
  if (!ParseUInt32(member.c_str(), 10, value))
    throw CKawException(kawXcvrMalformed, kMalformedField, field);
  return static_cast<int>(value);
}

int CStdTransceiver::GetChannelTypeNumber() {
  return Number("ChannelTypeNumber", GetRecord()->oChannelTypeNumber);
}
int CStdTransceiver::GetStdId() {
  return Number("StdId", GetRecord()->oStd_id);
}
// Each field is converted on its own, so a malformed text makes only the getter that reads it
// throw and leaves the record usable for the others.
int CStdTransceiver::GetRcvStartDelay() {
  return Number("RcvStartDelay", GetRecord()->oTiming.oRcv_start_delay);
}
int CStdTransceiver::GetRcvEndDelay() {
  return Number("RcvEndDelay", GetRecord()->oTiming.oRcv_end_delay);
}
int CStdTransceiver::GetIndeterminateTime() {
  return Number("IndeterminateTime", GetRecord()->oTiming.oIndeterm_time);
}
int CStdTransceiver::GetMinInterpacket() {
  return Number("MinInterpacket", GetRecord()->oTiming.oMin_interpkt);
}
int CStdTransceiver::GetPreamble() {
  return Number("Preamble", GetRecord()->oTiming.oPreamble);
}
int CStdTransceiver::GetTurnaround() {
  return Number("Turnaround", GetRecord()->oTiming.oTurnaround);
}
int CStdTransceiver::GetMissedPreamble() {
  return Number("MissedPreamble", GetRecord()->oTiming.oMissed_pream);
}
int CStdTransceiver::GetPacketQual() {
  return Number("PacketQual", GetRecord()->oTiming.oPacket_qual);
}
int CStdTransceiver::GetChannelBitRate() {
  return Number("ChannelBitRate", GetRecord()->oModeSpec2.oChan_bit_rate);
}
// The value of oAlt_rate_tag is returned as it stands, without conversion to a rate.
int CStdTransceiver::GetAltBitRate() {
  return Number("AltBitRate", GetRecord()->oModeSpec2.oAlt_rate_tag);
}
int CStdTransceiver::GetXcvrCntrlsPream() {
  return Number("XcvrCntrlsPream", GetRecord()->oModeSpec2.oXcvr_cntrls_pream);
}
int CStdTransceiver::GetWakeupPinDir() {
  return Number("WakeupPinDir", GetRecord()->oModeSpec2.oWakeup_pin_dir);
}
int CStdTransceiver::GetAllowNodeOverride() {
  return Number("AllowNodeOverride", GetRecord()->oModeSpec2.oAllow_node_override);
}
int CStdTransceiver::GetOscAccuracy() {
  return Number("OscAccuracy", GetRecord()->oChannel.oOsc_accuracy);
}
int CStdTransceiver::GetOscWakeup() {
  return Number("OscWakeup", GetRecord()->oChannel.oOsc_wakeup);
}
int CStdTransceiver::GetCommRate() {
  return Number("CommRate", GetRecord()->oChannel.oComm_rate);
}
int CStdTransceiver::GetMaxPriority() {
  return Number("MaxPriority", GetRecord()->oChannel.oMax_priority);
}
int CStdTransceiver::GetMinClockId() {
  return Number("MinClockId", GetRecord()->oChannel.oMin_clockID);
}
int CStdTransceiver::GetAvgPacketSize() {
  return Number("AvgPacketSize", GetRecord()->oChannel.oAvg_pkt_size);
}

// The result is a remapped code, not the mode itself, so the two must not be compared. A text that
// is not a number throws in Number before the switch; only a number other than 0, 1 or 2, such as
// "7", reaches the default.
int CStdTransceiver::GetCommType() {
  switch (Number("CommMode", GetRecord()->oChannel.oComm_mode)) {
  case 0:
    return 1;
  case 1:
    return 5;
  case 2:
    return 2;
  default:
    return 0;
  }
}
