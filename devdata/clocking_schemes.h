// Clocking schemes: the clock rates a family of chips may run at and, for each, the clock
// multipliers it allows, with their display texts and encodings.
#pragma once
#include "devdata/xml_folder.h"

/// One multiplier of a clock.
class DEVDATA_API CMultiplier : public CXMLFolder {
public:
  CMultiplier();
  DEVDATA_COPYABLE(CMultiplier)
  ~CMultiplier() override;
  void Init() override;
  void pushMembers() override;
  std::string Key() const override { return oValue; }

  double Value() const;
  const char* Display() const { return oDisplay.c_str(); }
  const char* Description() const { return oDescription.c_str(); }
  const char* Encoding() const { return oEncoding.c_str(); }
  int Cpu() const;
  int Mac() const;

  CXMLAttribute oValue;
  CXMLElement oDisplay;
  CXMLElement oDescription;
  CXMLElement oEncoding;
  CXMLElement oCpu;
  CXMLElement oMac;
};

/// The multipliers of a clock, keyed by their Value.
class DEVDATA_API CMultipliers : public CXMLTypedCollection<CMultiplier, CXMLCollectionFolder2> {
public:
  CMultipliers();
  DEVDATA_COPYABLE(CMultipliers)
  ~CMultipliers() override;
  void Init() override;
  void pushMembers() override { members_.clear(); }
  /// The first multiplier whose Value equals the number (within 2^-52).
  CMultiplier* Find(double value) const;
  /// The first multiplier whose Display (Encoding) text equals the text when white space is
  /// ignored; letter case counts.
  CMultiplier* FindByDisplay(const char* text) const;
  CMultiplier* FindByEncoding(const char* text) const;
};

/// One clock rate with its multipliers.
class DEVDATA_API CClock : public CXMLFolder {
public:
  CClock();
  DEVDATA_COPYABLE(CClock)
  ~CClock() override;
  void Init() override;
  void pushMembers() override;
  std::string Key() const override { return oValue; }

  double Value() const;
  double CycleDivider() const;
  const char* Display() const { return oDisplay.c_str(); }
  const char* Description() const { return oDescription.c_str(); }
  const char* Encoding() const { return oEncoding.c_str(); }
  CMultipliers* Multipliers() { return &oMultipliers; }
  /// "1", "TRUE", "YES" are true and "0", "FALSE", "NO" false (white space ignored, words in
  /// any case); any other text throws CDXVException 132.
  bool Uart() const;

  CXMLAttribute oValue;
  CXMLElement oDisplay;
  CXMLElement oDescription;
  CXMLElement oCycleDivider;
  CXMLElement oEncoding;
  CMultipliers oMultipliers;
  CXMLElement oUart;
};

/// The clocks of a scheme, keyed by their Value.
class DEVDATA_API CClocks : public CXMLTypedCollection<CClock, CXMLCollectionFolder> {
public:
  CClocks();
  DEVDATA_COPYABLE(CClocks)
  ~CClocks() override;
  void Init() override;
  void pushMembers() override { members_.clear(); }
  CClock* Find(double value) const;
  CClock* FindByDisplay(const char* text) const;
  CClock* FindByEncoding(const char* text) const;
};

/// One clocking scheme, identified by its number.
class DEVDATA_API CClockingScheme : public CXMLFolder {
public:
  CClockingScheme();
  DEVDATA_COPYABLE(CClockingScheme)
  ~CClockingScheme() override;
  void Init() override;
  void pushMembers() override;
  std::string Key() const override { return oId; }

  int Id() const;
  int Algorithm() const;
  const char* Description() const { return oDescription.c_str(); }
  CClocks* Clocks() { return &oClocks; }
  /// Finds the clock, then its multiplier; `clockOut` is set (null when there is no such
  /// clock, and then `multiplierOut` is left alone).
  bool FindByDisplay(const char* clockDisplay, const char* multiplierDisplay, CClock** clockOut,
                     CMultiplier** multiplierOut);
  bool FindByEncoding(const char* clockEncoding, const char* multiplierEncoding, CClock** clockOut,
                      CMultiplier** multiplierOut);
  bool FindByValue(double clockValue, double multiplierValue, CClock** clockOut,
                   CMultiplier** multiplierOut);

  CXMLAttribute oId;
  CXMLElement oDescription;
  CXMLElement oAlgorithm;
  CClocks oClocks;
};

/// The clocking schemes of the chip-model document, keyed by their Id.
class DEVDATA_API CClockingSchemes
    : public CXMLTypedCollection<CClockingScheme, CXMLCollectionFolder> {
public:
  CClockingSchemes();
  DEVDATA_COPYABLE(CClockingSchemes)
  ~CClockingSchemes() override;
  void Init() override;
  void pushMembers() override { members_.clear(); }
  /// The first scheme whose Id is the number; every Id visited is converted.
  CClockingScheme* Find(int id) const;
  /// The scheme's lookup of the same name; false with both outputs untouched when there is no
  /// scheme of that id.
  bool FindByDisplay(int id, const char* clockDisplay, const char* multiplierDisplay,
                     CClock** clockOut, CMultiplier** multiplierOut) const;
  bool FindByEncoding(int id, const char* clockEncoding, const char* multiplierEncoding,
                      CClock** clockOut, CMultiplier** multiplierOut) const;
  bool FindByValue(int id, double clockValue, double multiplierValue, CClock** clockOut,
                   CMultiplier** multiplierOut) const;
};
