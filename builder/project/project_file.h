// The project file: the document CBKWizardPersistent, root element "BrevikWizard", with its
// version 2 CBKWizardPersistent2, through which CPreferences loads and saves a project.
#pragma once
#include "devdata/xml_folder.h"

/// The project's settings as the file keeps them, in save order. A member's text before a load
/// is the file's default, which differs from the preferences' default in places.
class CBKWizardPersistent : public CXMLTopLevelFolder {
public:
  CBKWizardPersistent();
  DEVDATA_COPYABLE(CBKWizardPersistent)
  ~CBKWizardPersistent() override;
  void Init() override;
  void pushMembers() override;

  CXMLElement oServicePinNotificationDelay;
  CXMLBoolAttribute oServicePinHeldNotification;
  CXMLElement oMicroServer;
  CXMLElement oTransceiver;
  CXMLBoolAttribute oUseExplicitProgramID;
  CXMLElement oProgramID;
  CXMLElement oKxModel; // the model file, relative to the project's folder
  CXMLElement oIncludeSearchPath;
  CXMLElement oDefines;
  CXMLBoolAttribute oUseVerboseComments;
  CXMLElement oTargetLanguage;
  CXMLElement oClock; // in display form, such as "20 MHz"
  CXMLBoolAttribute oWantExplicitAddressing;
  CXMLBoolAttribute oWantApplicationMessages;
  CXMLBoolAttribute oIncludeExtApi;
  CXMLBoolAttribute oIncludeUpdateApi;
  CXMLBoolAttribute oIncludeApx;
  CXMLElement oClockFactor;
  CXMLElement oFawOverrideStart;
  CXMLElement oFawOverrideSize;
  CXMLBoolAttribute oFawOverridden;
  CXMLElement oTarget;
  CXMLElement oVerbosity;
  CXMLBoolAttribute oShowAll;
  CXMLBoolAttribute oUsOp;
  // The Tarvo configuration; the buffer defaults are names that load as the fall-backs.
  CXMLElement oTarvo_buffer_ai;
  CXMLElement oTarvo_buffer_ao;
  CXMLElement oTarvo_buffer_aop;
  CXMLElement oTarvo_buffer_ll;
  CXMLElement oTarvo_buffer_nis;
  CXMLElement oTarvo_buffer_nos;
  CXMLElement oTarvo_buffer_ni;
  CXMLElement oTarvo_buffer_no;
  CXMLElement oTarvo_buffer_nop;
  CXMLElement oTarvo_domains;
  CXMLElement oTarvo_addresses;
  CXMLElement oTarvo_aliases;
  CXMLElement oTarvo_dynamic_nvs;
  CXMLElement oTarvo_nvd_flush_timeout;
  CXMLElement oTarvo_nvd_model;
  CXMLElement oTrv_nvd_root;
  CXMLElement oTarvo_receive_transactions;
  CXMLElement oTarvo_transmit_transactions;
  CXMLElement oTarvo_transmit_ttl;
  CXMLElement oTarvo_auto_flags; // the flag word of the values given explicitly
  CXMLElement oTarvo_avg_dynsdsize;
};

/// Version 2 adds the clock multiplier, the chip numbers and the Tarvo transceiver.
class CBKWizardPersistent2 : public CBKWizardPersistent {
public:
  CBKWizardPersistent2();
  DEVDATA_COPYABLE(CBKWizardPersistent2)
  ~CBKWizardPersistent2() override;
  void Init() override;
  void pushMembers() override;

  std::string GetClockMultiplier() const { return oClockMultiplier; }
  void SetClockMultiplier(const std::string& text) { oClockMultiplier = text; }
  // The numbers in C notation; a text that is not one throws CKawException 63.
  unsigned GetFamily() const { return Unsigned(oFamily); }
  void SetFamily(unsigned value) { SetUnsigned(oFamily, value); }
  unsigned GetCapacityModel() const { return Unsigned(oCapacityModel); }
  void SetCapacityModel(unsigned value) { SetUnsigned(oCapacityModel, value); }
  unsigned GetClockingScheme() const { return Unsigned(oClockingScheme); }
  void SetClockingScheme(unsigned value) { SetUnsigned(oClockingScheme, value); }
  unsigned GetTarvoTransceiver() const { return Unsigned(oTarvo_transceiver); }
  void SetTarvoTransceiver(unsigned value) { SetUnsigned(oTarvo_transceiver, value); }

  CXMLElement oClockMultiplier;
  CXMLElement oFamily;
  CXMLElement oCapacityModel;
  CXMLElement oClockingScheme;
  CXMLElement oTarvo_transceiver;

private:
  static unsigned Unsigned(const CXMLElement& member);
  static void SetUnsigned(CXMLElement& member, unsigned value);
};
