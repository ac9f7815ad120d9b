// The program-ID model: one standard program ID "FM:MM:MM:CC:CC:UU:TT:NN" as text, composed field
// by field from numbers and split back into numbers and the names of the program-ID data.
#pragma once
#include <optional>
#include <string>

#include "devdata/spid_data.h"

class CProgIDMgr {
public:
  /// Digits in the ID text, colons included.
  static constexpr int kLength = 23;

  CProgIDMgr();
  virtual ~CProgIDMgr();
  CProgIDMgr(const CProgIDMgr&) = delete;
  CProgIDMgr& operator=(const CProgIDMgr&) = delete;

  /// Reads the installation's spidData.xml; false (and no lists) when it cannot be read.
  bool Load();

  std::string GetProgramID() const { return m_programId; }
  /// Takes the 16 digits (hexadecimal or blank) of the text; "9000000000000000" with the
  /// registered default becomes the default ID of the registered manufacturer. A text of any
  /// other shape leaves the ID as it is.
  void SetProgramID(const std::string& text, bool useRegisteredDefault);

  // Setters take decimal texts (the model number hexadecimal); false, with the ID unchanged, for
  // a number out of the field's range. A text that holds a blank writes blanks: not given.
  bool SetFormat(bool development);
  bool SetManufacturer(const std::string& number);
  bool SetDeviceClass(const std::string& classNumber, const std::string& subclassNumber);
  bool SetUsage(const std::string& number, bool changeable, bool byProfile);
  bool SetChannelType(const std::string& number);
  bool SetModel(const std::string& hexNumber);

  // Name getters hand out the field's number and answer the name the data gives it, or string
  // 102 when the data has no such number.
  std::string GetManufacturer(std::string& number);
  std::string GetDeviceClass(std::string& classNumber, std::string& subclassNumber);
  std::string GetUsage(std::string& number);
  std::string GetChannelType(std::string& number);
  std::string GetModel() const;
  bool IsChangeableInterface() const;
  bool IsUsageByProfile() const;

  const std::string& GetDataFileVersion() const { return m_dataFileVersion; }
  void SetDataFileVersion(const std::string& version) { m_dataFileVersion = version; }
  /// HKLM "Software\Nexora" "RegisteredManufacturerID", "0" without it.
  static std::string GetRegisteredManufacturerID();
  /// HKLM "Software\Nexora" "Nexora Path", "" without it.
  static std::string GetInstallPath();

  /// A decimal number as `width` upper-case hexadecimal digits; an empty text or one with a
  /// blank gives `width` blanks. False for a number out of range.
  static bool ToHexField(const std::string& decimal, int width, std::string& out);

  // The lists of the data; null until a load succeeded.
  CXMLPairCollection* Manufacturers() const { return m_manufacturers; }
  CGVDeviceClasses2* DeviceClasses() const { return m_deviceClasses; }
  CXMLPairCollection* Usages() const { return m_usages; }
  CXMLPairCollection* ChannelTypes() const { return m_channelTypes; }

  /// String 102, the name of a number that the data does not list.
  static std::string EnterNumberText();

private:
  void WriteDigits(const std::string& digits, int start);
  /// Writes a two-digit field from a number read out of `text`.
  bool SetTwoDigitField(const std::string& text, std::optional<long long> value, int start);
  std::string Field(std::initializer_list<int> positions) const;
  std::string LookUpPair(CXMLPairCollection* list, const std::string& number) const;
  std::string GetPairField(int start, int width, CXMLPairCollection* list, std::string& number,
                           bool (CProgIDMgr::*set)(const std::string&));

  std::string m_programId;
  CSpidData2 m_document;
  std::string m_dataFileVersion;
  CXMLPairCollection* m_manufacturers = nullptr;
  CGVDeviceClasses2* m_deviceClasses = nullptr;
  CXMLPairCollection* m_usages = nullptr; // the document's device sub-classes hold the usages
  CXMLPairCollection* m_channelTypes = nullptr;
};

/// The process's one manager, published by the application only when it loaded; null
/// otherwise. The dialog and the automation object take it when they are made.
CProgIDMgr* PublishedManager();
void PublishManager(CProgIDMgr* manager);
