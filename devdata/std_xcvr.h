// The transceiver document: the installation's standard transceivers with their channel,
// timing and mode parameters, to which the developer's own UserXcvr.xml beside it is added.
// Three versions of each class; the system uses version 3.
#pragma once
#include "devdata/xml_folder.h"

class DEVDATA_API CTransceiverChannel : public CXMLFolder {
public:
  CTransceiverChannel();
  DEVDATA_COPYABLE(CTransceiverChannel)
  ~CTransceiverChannel() override;
  void Init() override;
  void pushMembers() override;

  CXMLElement oComm_mode;
  CXMLElement oOsc_accuracy;
  CXMLElement oOsc_wakeup;
  CXMLElement oComm_rate;
  CXMLElement oMax_priority;
  CXMLElement oDefault_priority_slots;
  CXMLElement oMin_clockID;
  CXMLElement oMax_clockID;
  CXMLElement oAvg_pkt_size;
  CXMLHexElement oFlags;
};

class DEVDATA_API CTransceiverTiming : public CXMLFolder {
public:
  CTransceiverTiming();
  DEVDATA_COPYABLE(CTransceiverTiming)
  ~CTransceiverTiming() override;
  void Init() override;
  void pushMembers() override;

  CXMLElement oRcv_start_delay;
  CXMLElement oRcv_end_delay;
  CXMLElement oIndeterm_time;
  CXMLElement oMin_interpkt;
  CXMLElement oPreamble;
  CXMLElement oTurnaround;
  CXMLElement oMissed_pream;
  CXMLElement oPacket_qual;
};

/// The mode parameters; xcvr_gp_data is held as upper-case hexadecimal digits without "0x" and
/// written with it.
class DEVDATA_API CTransceiverModeSpec : public CXMLFolder {
public:
  CTransceiverModeSpec();
  DEVDATA_COPYABLE(CTransceiverModeSpec)
  ~CTransceiverModeSpec() override;
  void Init() override;
  void pushMembers() override;
  int32_t Load(pugi::xml_node element) override;
  pugi::xml_node Save(pugi::xml_node parent, int depth) override;

  CXMLElement oChan_bit_rate;
  CXMLElement oAlt_rate_tag;
  CXMLElement oXcvr_cntrls_pream;
  CXMLElement oWakeup_pin_dir;
  CXMLElement oXcvr_gp_data;
  CXMLElement oAllow_node_override;
};

class DEVDATA_API CTransceiverModeSpec2 : public CTransceiverModeSpec {
public:
  CTransceiverModeSpec2();
  DEVDATA_COPYABLE(CTransceiverModeSpec2)
  ~CTransceiverModeSpec2() override;
  void Init() override;
  void pushMembers() override;

  CXMLElement oStandard_threshold;
};

class DEVDATA_API CTransceiver : public CXMLFolder {
public:
  CTransceiver();
  explicit CTransceiver(const char* name);
  DEVDATA_COPYABLE(CTransceiver)
  ~CTransceiver() override;
  void Init() override;
  void pushMembers() override;
  std::string Key() const override { return oName; }

  CXMLBoolAttribute oVeritagApproved;
  CXMLAttribute oName;
  CXMLElement oStd_id;
  CXMLElement oSupport_level;
  CXMLElement oChannelTypeNumber;
  CXMLElement oStd_xcvr_id;
  CXMLBoolAttribute oUsesKestrixComPort;
  CTransceiverChannel oChannel;
  CTransceiverTiming oTiming;
  CTransceiverModeSpec oModeSpec;
};

class DEVDATA_API CTransceiver2 : public CTransceiver {
public:
  CTransceiver2();
  explicit CTransceiver2(const char* name);
  DEVDATA_COPYABLE(CTransceiver2)
  ~CTransceiver2() override;
  void Init() override;
  void pushMembers() override;

  CXMLBoolAttribute oSignalStrengthIndicator;
  CXMLBoolAttribute oSupportAlternateClockRates;
};

/// Version 3 persists oModeSpec2 and keeps oModeSpec equal to its version 1 values.
class DEVDATA_API CTransceiver3 : public CTransceiver2 {
public:
  CTransceiver3();
  explicit CTransceiver3(const char* name);
  DEVDATA_COPYABLE(CTransceiver3)
  ~CTransceiver3() override;
  void Init() override;
  void pushMembers() override;
  int32_t Load(pugi::xml_node element) override;
  int32_t LoadFromFile(const char* path, const char* baseFolder = nullptr) override;
  void AssignFrom(const CXMLPersistent& other) override;

  CTransceiverModeSpec2 oModeSpec2;
};

/// The transceivers of a document, keyed by name.
template <class Item, class Base> class CTransceiversOf : public CXMLTypedCollection<Item, Base> {
public:
  /// Adds a transceiver and sets its name; null for an empty or present name.
  Item* Add(const char* name) {
    auto* item = static_cast<Item*>(this->AddCollectionItem(name));
    if (item)
      item->oName = name;
    return item;
  }
  /// The first transceiver whose std_id is the number; every id visited is converted, so a
  /// non-numeric one before the match throws CDXVException 101.
  Item* FindByID(int id) const {
    for (int i = 0; i < this->Count(); ++i)
      if (static_cast<int>((*this)[i]->oStd_id) == id)
        return (*this)[i];
    return nullptr;
  }
};

class DEVDATA_API CTransceivers : public CTransceiversOf<CTransceiver, CXMLCollectionFolder> {
public:
  CTransceivers();
  DEVDATA_COPYABLE(CTransceivers)
  ~CTransceivers() override;
  void Init() override;
  void pushMembers() override { members_.clear(); }
};

class DEVDATA_API CTransceivers2 : public CTransceiversOf<CTransceiver2, CTransceivers> {
public:
  CTransceivers2() = default;
  DEVDATA_COPYABLE(CTransceivers2)
  ~CTransceivers2() override;
};

class DEVDATA_API CTransceivers3 : public CTransceiversOf<CTransceiver3, CTransceivers2> {
public:
  CTransceivers3() = default;
  DEVDATA_COPYABLE(CTransceivers3)
  ~CTransceivers3() override;
};

/// The transceiver document, root element "StdXcvr".
class DEVDATA_API CStdXcvr : public CXMLTopLevelFolder {
public:
  CStdXcvr();
  DEVDATA_COPYABLE(CStdXcvr)
  ~CStdXcvr() override;
  void Init() override;
  void pushMembers() override;
  int32_t LoadFromFile(const char* path, const char* baseFolder = nullptr) override;

  CTransceivers oTransceivers;
};

class DEVDATA_API CStdXcvr2 : public CStdXcvr {
public:
  CStdXcvr2();
  DEVDATA_COPYABLE(CStdXcvr2)
  ~CStdXcvr2() override;
  void Init() override;
  void pushMembers() override;

  CTransceivers2 oTransceivers2;
};

class DEVDATA_API CStdXcvr3 : public CStdXcvr2 {
public:
  CStdXcvr3();
  DEVDATA_COPYABLE(CStdXcvr3)
  ~CStdXcvr3() override;
  void Init() override;
  void pushMembers() override;
  /// Loads the file and, unless it is UserXcvr.xml itself, adds the transceivers of the
  /// UserXcvr.xml beside it whose name and id are both new; the user file's result is then
  /// the result.
  int32_t LoadFromFile(const char* path, const char* baseFolder = nullptr) override;

  CTransceivers3 oTransceivers3;
};
