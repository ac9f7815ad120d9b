// The reader of profile files.
#include "outside/typecat/profile_file.h"

#include <algorithm>
#include <set>

#include "platform/strings.h"

namespace typecat {
namespace {

// Turns the text of a profile file into profiles, refusing it at the first rule it breaks.
// ReadProfileFile runs a ProfileReader over the text, which takes the file's scope first, since
// the rules for inheriting and for standard members depend on it, and then one profile after
// another. Members are appended as they are read; an NV member named by a CP member or as the
// principal may come later in the text, so names are kept until Complete resolves them after the
// closing brace. A profile joins the file once Complete has accepted it. The lookups at the end
// serve callers and also the reader's own search for duplicates.
struct AttributeWord {
  const char* word;
  uint8_t bit;
};
// The requirements an NV member puts on the NV that implements it.
constexpr AttributeWord kNvAttributes[] = {
    {"polled", 0x40}, {"ackd", 0x20}, {"unackd_rpt", 0x10}, {"unackd", 0x08}};
// The requirements a CP member puts on the property that implements it.
constexpr AttributeWord kCpAttributes[] = {{"const", 0x04},
                                           {"device_specific", 0x20},
                                           {"manufacturing_only", 0x10},
                                           {"disabled_or_offline", 0x01},
                                           {"offline", 0x02},
                                           {"reset_required", 0x08}};
// Lies clear of the bits in kNvAttributes, so the direction can be added last without disturbing
// them: a polled input member ends as 0x40 | 0x80 = 0xC0.
constexpr uint8_t kInputMember = 0x80;
// 255 mandatory and 255 optional members of a kind, as the member counts are bytes.
constexpr std::size_t kMaxMembers = 510;

// Takes the next word if the table lists it. On false the scanner has not moved, so the caller can
// still report the word it did not expect.
template <std::size_t N>
bool AcceptAttribute(Scanner& in, const AttributeWord (&table)[N], uint8_t& attributes) {
  for (const AttributeWord& entry : table) {
    if (!in.IsWord(entry.word))
      continue;
    // The bit doubles as the record that the word was seen, which works because no two words of a
    // table share a bit.
    if (attributes & entry.bit)
      in.Fail(plat::Format("%s given twice", entry.word));
    in.Next();
    attributes |= entry.bit;
    return true;
  }
  return false;
}

// Fills the caller's file as it goes, so profiles finished before an error are already in it.
class ProfileReader {
  // An applies= given by name. The CP member is held by position, not by pointer, as the vector
  // may move its elements when it grows.
  struct PendingApplies {
    std::size_t member;
    std::string name;
    int line;
  };

public:
  ProfileReader(std::string_view text, ProfileFile& file) : in_(text), file_(file) {}

  void Read() {
    in_.ExpectHeader("profiles");
    in_.ExpectWord("scope");
    // Must be stored before the first profile: ReadProfile refuses inherits at scope 0, and
    // ReadCpMember takes the starting value of standardLevel from it.
    file_.scope = uint8_t(in_.ReadInteger("the file's scope", 0, 6));
    in_.ExpectMark(';');
    while (!in_.AtEnd()) {
      in_.ExpectWord("profile");
      ReadProfile();
    }
  }

private:
  void ReadProfile() {
    Profile profile;
    // Kept for the checks in Complete, which run when the scanner is already past the closing
    // brace.
    int line = in_.Line();
    profile.index = uint16_t(in_.ReadInteger("a profile index", 1, 65535));
    profile.name = in_.ReadName("a profile name");
    // This profile is not in file_ until the end of the method, so the duplicate checks compare it
    // with earlier ones and never with itself.
    if (file_.ByName(profile.name))
      in_.Fail("profile " + profile.name + " defined twice");
    if (file_.ByIndex(profile.index))
      in_.Fail(plat::Format("profile index %u used twice", profile.index));
    std::string principal;
    // Key 0 is valid, so the value alone cannot tell whether key= was given.
    bool keyGiven = false;
    while (!in_.IsMark('{')) {
      if (in_.AcceptKey("key")) {
        keyGiven = true;
        profile.key = uint16_t(in_.ReadInteger("a profile key", 0, 65535));
      } else if (in_.AcceptKey("principal")) {
        // Stays a name for now, as the NV members follow in the braces.
        principal = in_.ReadName("the principal NV member's name");
      } else if (in_.AcceptWord("obsolete")) {
        profile.obsolete = true;
      } else if (in_.AcceptWord("inherits")) {
        if (file_.scope == 0)
          in_.Fail("a standard profile cannot inherit: only a profile of a higher scope "
                   "completes itself with the standard profile of its key");
        profile.inherits = true;
      } else {
        in_.Fail("key=, principal=, obsolete, inherits or '{' expected");
      }
    }
    if (!keyGiven)
      in_.Fail("profile " + profile.name + " has no key");
    if (file_.ByKey(profile.key))
      in_.Fail(plat::Format("profile key %u used twice", profile.key));
    in_.ExpectMark('{');
    // NV and CP members may be mixed; each kind keeps its own order of appearance, from which the
    // principal's position is counted.
    while (!in_.AcceptMark('}')) {
      if (in_.AcceptWord("nv"))
        ReadNvMember(profile);
      else if (in_.AcceptWord("cp"))
        ReadCpMember(profile);
      else
        in_.Fail("'nv', 'cp' or '}' expected");
    }
    in_.ExpectMark(';');
    // Has to come before the push: a profile that fails here must not enter the file, and after
    // the move there would be no members left to check.
    Complete(profile, principal, line);
    file_.profiles.push_back(std::move(profile));
  }

  // "mandatory" or "optional", once.
  bool ReadPresence(int& presence) {
    if (!in_.IsWord("mandatory") && !in_.IsWord("optional"))
      return false;
    if (presence >= 0)
      in_.Fail("mandatory or optional given twice");
    // Gives 1 for mandatory and 0 for optional, leaving the caller's initial -1 to mean neither.
    // The word must be tested before Next moves past it.
    presence = in_.IsWord("mandatory");
    in_.Next();
    return true;
  }

  // A member's number and name, each unique among the members of its kind; gives its line.
  template <class Member>
  int ReadMemberHead(const std::vector<Member>& members, Member& member, const char* kind) {
    // A coarse limit that keeps the vectors small while reading. 300 mandatory members pass here
    // and are refused in Complete, which knows the size of each group.
    if (members.size() >= kMaxMembers)
      in_.Fail(plat::Format("more than %zu %s members", kMaxMembers, kind));
    int line = in_.Line();
    member.number = uint16_t(in_.ReadInteger("a member number", 1, 65535));
    member.name = in_.ReadName("a member name");
    for (const Member& other : members) {
      if (other.name == member.name)
        in_.Fail(plat::Format("%s member %s given twice", kind, member.name.c_str()));
      if (other.number == member.number)
        in_.Fail(plat::Format("%s member number %u used twice", kind, member.number));
    }
    return line;
  }

  void ReadNvMember(Profile& profile) {
    ProfileNvMember member;
    int line = ReadMemberHead(profile.nvMembers, member, "NV");
    int presence = -1, direction = -1;
    while (!in_.AcceptMark(';')) {
      if (ReadPresence(presence))
        continue;
      if (in_.IsWord("input") || in_.IsWord("output")) {
        if (direction >= 0)
          in_.Fail("input or output given twice");
        direction = in_.IsWord("input");
        in_.Next();
      } else if (in_.AcceptKey("type")) {
        // The word any leaves scope and index at 0, as does a missing type=. A written reference
        // cannot give index 0, so the two meanings stay apart.
        if (!in_.AcceptWord("any"))
          ReadTypeReference(member.typeScope, member.typeIndex, 65535);
      } else if (!AcceptAttribute(in_, kNvAttributes, member.attributes)) {
        in_.Fail("input, output, mandatory, optional, type=, polled, ackd, unackd_rpt, unackd "
                 "or ';' expected");
      }
    }
    // The scanner is past the ';' by now, so the error names the line where the member began.
    if (presence < 0 || direction < 0)
      throw FormatError(line, "NV member " + member.name +
                                  " needs input or output and mandatory or optional");
    member.mandatory = presence == 1;
    if (direction == 1)
      member.attributes |= kInputMember;
    profile.nvMembers.push_back(std::move(member));
  }

  void ReadCpMember(Profile& profile) {
    ProfileCpMember member;
    int line = ReadMemberHead(profile.cpMembers, member, "CP");
    // At scope 0 a member is standard from the start and the word standard changes nothing; at
    // scopes 1 to 6 the word is needed.
    member.standardLevel = file_.scope == 0;
    int presence = -1;
    bool typed = false;
    // The size before the push is the index this member will get: with two CP members already
    // read, it is 2.
    PendingApplies applies{profile.cpMembers.size(), "", in_.Line()};
    while (!in_.AcceptMark(';')) {
      if (ReadPresence(presence))
        continue;
      if (in_.AcceptKey("type")) {
        // Bit 15 of the index a profile gives out is the standard-level mark.
        ReadTypeReference(member.typeScope, member.typeIndex, 0x7FFF);
        typed = member.typeIndex != 0;
      } else if (in_.AcceptKey("applies")) {
        // Must be tested before the identifier case, which would take block for the name of an NV
        // member.
        if (in_.AcceptWord("block")) {
          member.appliesTo = 0;
        } else if (IsIdentifier(in_.Peek().text)) {
          applies.line = in_.Line();
          applies.name = in_.ReadName("an NV member's name");
        } else {
          // A number goes straight into the member; whether an NV member has it is checked in
          // Complete.
          member.appliesTo = uint16_t(in_.ReadInteger("an NV member number", 0, 65535));
        }
      } else if (in_.AcceptKey("array")) {
        member.arrayMinimum = uint16_t(in_.ReadInteger("the least array count", 0, 65535));
        in_.ExpectMark(',');
        member.arrayMaximum = uint16_t(in_.ReadInteger("the most array count", 0, 65535));
        // Equal bounds pass, so array=4,4 is a fixed count, while array=5,4 is refused.
        if (member.arrayMinimum > member.arrayMaximum)
          in_.Fail("the least array count above the most");
      } else if (in_.AcceptKey("default")) {
        member.hasDefault = true;
        member.defaultValue = in_.ReadBytes("a default value");
      } else if (in_.AcceptWord("standard")) {
        member.standardLevel = true;
      } else if (!AcceptAttribute(in_, kCpAttributes, member.attributes)) {
        in_.Fail("mandatory, optional, type=, applies=, array=, default=, standard, const, "
                 "device_specific, manufacturing_only, disabled_or_offline, offline, "
                 "reset_required or ';' expected");
      }
    }
    // Unlike an NV member, a CP member must have a type, and there is no any for it.
    if (presence < 0 || !typed)
      throw FormatError(line,
                        "CP member " + member.name + " needs mandatory or optional and a type");
    member.mandatory = presence == 1;
    profile.cpMembers.push_back(std::move(member));
    if (!applies.name.empty())
      applies_.push_back(std::move(applies));
  }

  // "scope:index" with the index at most `highest`.
  void ReadTypeReference(uint8_t& scope, uint16_t& index, int64_t highest) {
    std::string word = in_.ReadWord("a type (scope:index)");
    // "3:12" gives scope 3 and index 12; "3", "7:1" and "3:0" are refused. "0:32768" is good for
    // an NV member but above the 32767 allowed to a CP member.
    auto colon = word.find(':');
    // Wide variables let the range be checked before narrowing; cast first, an index of 65537
    // would pass as 1.
    int64_t s = -1, i = -1;
    if (colon == std::string::npos || !ParseInteger(word.substr(0, colon), s) ||
        !ParseInteger(word.substr(colon + 1), i) || s < 0 || s > 6 || i < 1 || i > highest)
      throw FormatError(in_.Line(),
                        plat::Format("a type is scope:index with a scope 0-6 and an index "
                                     "1-%lld",
                                     static_cast<long long>(highest)));
    scope = uint8_t(s);
    index = uint16_t(i);
  }

  // Names of NV members, resolved once the whole profile is read.
  void Complete(Profile& profile, const std::string& principal, int line) {
    // Throws when the name is missing, so a returned number belongs to a member and is never 0,
    // the mark of the block.
    auto nvNumber = [&](const std::string& name, int at) -> uint16_t {
      for (const ProfileNvMember& member : profile.nvMembers)
        if (member.name == name)
          return member.number;
      throw FormatError(at, "no NV member " + name + " in profile " + profile.name);
    };
    // Names are sought among this profile's own NV members even if it inherits; a member of the
    // standard profile has to be given by number.
    for (const PendingApplies& applies : applies_)
      profile.cpMembers[applies.member].appliesTo = nvNumber(applies.name, applies.line);
    // The list is shared by all profiles of the file; an entry left here would be applied to a
    // member of the next one.
    applies_.clear();
    for (const ProfileCpMember& member : profile.cpMembers) {
      // For an inheriting profile an unknown number is accepted, as it may belong to the standard
      // profile, which is not consulted here.
      bool known =
          member.appliesTo == 0 || profile.inherits ||
          std::any_of(profile.nvMembers.begin(), profile.nvMembers.end(),
                      [&](const ProfileNvMember& nv) { return nv.number == member.appliesTo; });
      if (!known)
        throw FormatError(line, plat::Format("CP member %s applies to NV member number %u, which "
                                             "profile %s does not have",
                                             member.name.c_str(), member.appliesTo,
                                             profile.name.c_str()));
    }
    if (!principal.empty()) {
      // Called for its exception alone: once the name is known to exist, the loop below needs no
      // bounds check.
      nvNumber(principal, line);
      // A position, not a member number: with members numbered 5, 9 and 12, naming the second
      // gives 2.
      std::size_t position = 1;
      while (profile.nvMembers[position - 1].name != principal)
        ++position;
      // The field is a byte, and 256 would wrap to 0, which means no principal.
      if (position > 255)
        throw FormatError(line, "the principal NV member must be one of the first 255");
      profile.principal = uint8_t(position);
    }
    auto mandatory = [](const auto& members) {
      return std::count_if(members.begin(), members.end(),
                           [](const auto& m) { return m.mandatory; });
    };
    // With 300 NV members of which 40 are mandatory, 260 are optional and the profile is refused,
    // although 300 is below kMaxMembers.
    std::size_t nvMandatory = mandatory(profile.nvMembers),
                cpMandatory = mandatory(profile.cpMembers);
    if (nvMandatory > 255 || profile.nvMembers.size() - nvMandatory > 255 || cpMandatory > 255 ||
        profile.cpMembers.size() - cpMandatory > 255)
      throw FormatError(line, "profile " + profile.name +
                                  " has more than 255 mandatory or 255 "
                                  "optional members of a kind");
  }

  Scanner in_;
  ProfileFile& file_;
  std::vector<PendingApplies> applies_;
};

} // namespace

// Counts afresh at each call. The cast relies on the limit checked in Complete, as 256 mandatory
// members would come out as 0.
uint8_t Profile::MandatoryNvs() const {
  return uint8_t(std::count_if(nvMembers.begin(), nvMembers.end(),
                               [](const ProfileNvMember& m) { return m.mandatory; }));
}

uint8_t Profile::MandatoryCps() const {
  return uint8_t(std::count_if(cpMembers.begin(), cpMembers.end(),
                               [](const ProfileCpMember& m) { return m.mandatory; }));
}

// The pointer leads into the profiles vector, so adding a profile may invalidate it.
const Profile* ProfileFile::ByName(std::string_view name) const {
  for (const Profile& profile : profiles)
    if (profile.name == name)
      return &profile;
  return nullptr;
}

const Profile* ProfileFile::ByKey(unsigned key) const {
  for (const Profile& profile : profiles)
    if (profile.key == key)
      return &profile;
  return nullptr;
}

const Profile* ProfileFile::ByIndex(unsigned index) const {
  for (const Profile& profile : profiles)
    if (profile.index == index)
      return &profile;
  return nullptr;
}

// Expects an empty file: profiles are appended, and any already there would count in the duplicate
// checks.
bool ReadProfileFile(std::string_view text, ProfileFile& file, ReadError& error) {
  return ReadChecked(error, [&] { ProfileReader(text, file).Read(); });
}

} // namespace typecat
