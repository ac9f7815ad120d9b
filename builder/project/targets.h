// CTarget and CTargets: the frameworks that this installation offers, read from the machine
// registry, and the one a build or the wizard has selected.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

/// One installed framework with its registry values; absent texts are null.
class CTarget {
public:
  CTarget() = default;
  /// Reads the values of a framework's key, with the defaults by Id.
  CTarget(plat::RegHive hive, std::string_view key);
  virtual ~CTarget();

  const char* GetName() const { return Text(Name); }
  int GetId() const { return Id; }
  const char* GetServers() const { return Text(Servers); }
  const char* GetTemplates() const { return Text(Templates); }
  const char* GetTemplatesFilter() const { return Text(TemplatesFilter); }
  unsigned GetCapabilities() const { return Capabilities; }
  unsigned GetVersion() const { return Version; }
  const char* GetHelp() const { return Text(Help); }
  const char* GetBuilder() const { return Text(Builder); }
  unsigned GetNvMax() const { return NvMax; }
  const char* GetCompiler() const { return Text(Compiler); }
  const char* GetProductRelease() const { return Text(ProductRelease); }
  /// An Id and every text that the wizard and the builds need.
  bool IsValid() const;

private:
  using OptionalText = std::optional<std::string>;
  static const char* Text(const OptionalText& text) { return text ? text->c_str() : nullptr; }

  OptionalText Name;
  int Id = 0; // 1 Brevik, 2 Tarvo, 3 Dorv
  OptionalText Servers;
  OptionalText Templates;
  unsigned Capabilities = 0; // 0x40: the Tarvo 7900 transceiver may be chosen
  OptionalText TemplatesFilter;
  OptionalText Help;
  OptionalText Builder;
  unsigned Version = 0;
  unsigned NvMax = 0;
  OptionalText Compiler;
  OptionalText ProductRelease;
};

/// The installed frameworks in registry order and the current one by target type.
class CTargets {
public:
  /// Reads every valid framework; a single one becomes current.
  CTargets();
  virtual ~CTargets();

  /// "brevik", "tarvo" or "dorv" for the types 1 to 3, else null.
  static const char* GetTypeName(int type);
  /// The type named (in any case) when a framework of it is installed, else 0.
  int GetTypeByName(const char* name) const;
  /// Makes the first framework of that name (in any case) current; no match changes nothing.
  void SelectByName(const char* name);
  void SetCurrent(int type) { current = type; }
  /// Copies the first framework of the current type into `out` (when given); false when there
  /// is none.
  bool GetCurrent(CTarget* out) const;
  const std::vector<CTarget>& GetTargets() const { return targets; }

  /// The key under HKEY_LOCAL_MACHINE that holds one subkey per framework.
  static constexpr const char* kTargetsKey =
      "Software\\Corvane\\Parlane Dizerizud Ivivuvovi\\Targets";

private:
  const CTarget* Find(int type) const;

  std::vector<CTarget> targets;
  int current = 0; // target type; 0 = none
};
