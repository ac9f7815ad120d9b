// A profile file: functional profiles with their NV and CP members, found by name, key or index.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outside/typecat/text_scanner.h"

namespace typecat {

struct ProfileNvMember {
  uint16_t number = 0;
  std::string name;
  bool mandatory = false;
  uint8_t typeScope = 0;
  uint16_t typeIndex = 0; ///< 0: any type
  uint8_t attributes = 0; ///< the attribute byte of typecat.h
};

struct ProfileCpMember {
  uint16_t number = 0;
  std::string name;
  bool mandatory = false;
  bool standardLevel = false; ///< bit 15 of the type index
  uint8_t typeScope = 0;
  uint16_t typeIndex = 0;
  uint16_t appliesTo = 0; ///< member number of the NV member, 0 the block
  uint8_t attributes = 0;
  uint16_t arrayMinimum = 0, arrayMaximum = 0;
  bool hasDefault = false;
  std::vector<uint8_t> defaultValue;
};

struct Profile {
  uint16_t index = 0;
  uint16_t key = 0;
  std::string name;
  bool obsolete = false;
  bool inherits = false;
  uint8_t principal = 0; ///< position of the principal NV member from 1; 0 none
  std::vector<ProfileNvMember> nvMembers;
  std::vector<ProfileCpMember> cpMembers;

  /// Members are counted in bytes, so a profile holds at most 255 of each of the four groups.
  uint8_t MandatoryNvs() const;
  uint8_t OptionalNvs() const { return uint8_t(nvMembers.size() - MandatoryNvs()); }
  uint8_t MandatoryCps() const;
  uint8_t OptionalCps() const { return uint8_t(cpMembers.size() - MandatoryCps()); }
};

struct ProfileFile {
  uint8_t scope = 0;
  std::vector<Profile> profiles;

  const Profile* ByName(std::string_view name) const;
  const Profile* ByKey(unsigned key) const;
  const Profile* ByIndex(unsigned index) const;
};

bool ReadProfileFile(std::string_view text, ProfileFile& file, ReadError& error);

} // namespace typecat
