// CStdTransceiver: the standard transceiver record that applies to a Brevik build, found once in
// the installation's transceiver document and served as integers.
#pragma once
#include <string>

#include "devdata/std_xcvr.h"

class CBuilderConsole;
class CPreferences;
class CXifFile;
class CXMLPersistent;

class CStdTransceiver {
public:
  /// Nothing is read until the first getter; the three are borrowed.
  CStdTransceiver(CBuilderConsole* console, CPreferences* preferences, CXifFile* serverInterface);
  virtual ~CStdTransceiver();

  /// The transceiver the project names, else the one the micro server's interface file
  /// declares; looked up on the first call. Never null: a failure throws CKawException and
  /// the next call tries again.
  CTransceiver3* GetRecord();
  std::string GetName();
  std::string GetChannelType();

  // The record's fields as decimal numbers; a text that is not one throws CKawException 16.
  int GetChannelTypeNumber();
  int GetStdId();
  int GetRcvStartDelay();
  int GetRcvEndDelay();
  int GetIndeterminateTime();
  int GetMinInterpacket();
  int GetPreamble();
  int GetTurnaround();
  int GetMissedPreamble();
  int GetPacketQual();
  int GetChannelBitRate();
  int GetAltBitRate();
  int GetXcvrCntrlsPream();
  int GetWakeupPinDir();
  int GetAllowNodeOverride();
  int GetOscAccuracy();
  int GetOscWakeup();
  int GetCommRate();
  int GetMaxPriority();
  int GetMinClockId();
  int GetAvgPacketSize();
  /// The communication type of the channel's mode: 0 gives 1, 1 gives 5, 2 gives 2, any other 0.
  int GetCommType();

private:
  /// The member's text as a decimal number; `field` names it in the message.
  static int Number(const char* field, const CXMLPersistent& member);

  CBuilderConsole* console;
  CPreferences* preferences;
  CXifFile* serverInterface;
  CStdXcvr3 document;
  bool loaded = false;
  CTransceiver3* record = nullptr; // points into the document
};
