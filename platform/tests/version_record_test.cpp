/*
 * Checks that the version record is found in ELF files and turned into a VersionInfo, and that
 * unsuitable files give none. Two tests read records from built binaries. The others use FakeElf,
 * whose fields describe a small valid file: a test changes a field, calls Bytes to lay the file
 * out, writes it to a scratch folder and reads it back. Sizes and offsets left at 0 are filled in
 * during layout, so a test sets just the one it wants to falsify.
 */
#include "platform/version_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/tests/scratch_folder.h"

namespace {

const std::string kTestLibrary = std::string(NEXORA_BUILD_DIR) + "/lib/libplattest_version.so";

TEST(VersionRecord, ReadsTheRecordThatTheBuildGaveALibrary) {
  std::optional<plat::VersionInfo> info = plat::ReadVersionInfo(kTestLibrary);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fileVersionMS, 4u << 16 | 0);
  EXPECT_EQ(info->fileVersionLS, 11u << 16 | 7);
  EXPECT_EQ(info->productName, "Version Probe");
  EXPECT_EQ(info->fileVersion, "4.0.11.7");
  EXPECT_EQ(info->legalCopyright, "Copyright (C) 2026 Probe Makers");
  EXPECT_EQ(info->fileDescription, "Library for the version reader tests");
  EXPECT_EQ(info->translation, 0x040904B0u);
}

TEST(VersionRecord, ReadsTheRecordOfAProgram) {
  // This link leads to the running test program itself, so its own record is read.
  std::optional<plat::VersionInfo> info = plat::ReadVersionInfo("/proc/self/exe");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->productName, "Platform Tests");
  EXPECT_EQ(info->fileVersionLS, 2u << 16 | 3);
}

/// A minimal ELF64 file: a null section, the section-name table and the version section.
struct FakeElf {
  // The length is given because the text starts with a zero. Its 22 bytes are 1 for the empty
  // name, 10 for ".shstrtab" and 11 for ".nxversion", both with their zeros, which puts the second
  // name at offset 11.
  std::string names{"\0.shstrtab\0.nxversion\0", 22};
  uint32_t versionName = 11; // offset of ".nxversion" in `names`
  uint32_t versionType = 1;  // PROGBITS
  std::string record;
  uint64_t versionOffset = 0; // 0: where the record lies
  uint64_t versionSize = 0;   // 0: the record's size
  uint64_t namesSize = 0;     // 0: the size of `names`
  uint16_t shentsize = 64, shnum = 3, shstrndx = 1;
  // Class 2 is 64-bit and data 1 is little-endian in the ELF identification bytes.
  unsigned char elfClass = 2, elfData = 1;
  bool extendedNumbering = false; // count and name table index kept in section 0

  FakeElf() {
    plat::VersionRecord r =
        plat::MakeVersionRecord(1, 2, 3, 4, "Fake", "1.2.3.4", "(C)", "Desc", 0x040704E4);
    record.assign(reinterpret_cast<const char*>(&r), sizeof r);
  }

  // Lays out the header, the names, the record and then the section headers. With the default
  // names they start at 64 and the record at 86. The section header offset is known only once the
  // record is appended, so the header fields are filled in afterwards.
  std::string Bytes() const {
    std::string out(64, '\0');
    std::memcpy(out.data(),
                "\x7f"
                "ELF",
                4);
    out[4] = static_cast<char>(elfClass);
    out[5] = static_cast<char>(elfData);
    out[6] = 1;
    uint64_t namesAt = out.size();
    out += names;
    uint64_t recordAt = out.size();
    out += record;
    uint64_t shoff = out.size();
    Put(out, 0x28, shoff, 8);
    Put(out, 0x34, 64, 2);
    Put(out, 0x3A, shentsize, 2);
    // ELF's extended numbering puts 0 in the count and 0xFFFF in the name table index; the real
    // values then stand in section 0's size and link fields, written below.
    Put(out, 0x3C, extendedNumbering ? 0 : shnum, 2);
    Put(out, 0x3E, extendedNumbering ? 0xFFFF : shstrndx, 2);
    out += std::string(64, '\0'); // section 0
    if (extendedNumbering) {
      Put(out, shoff + 0x20, shnum, 8);
      Put(out, shoff + 0x28, shstrndx, 4);
    }
    Section(out, 1, 3, namesAt, namesSize ? namesSize : names.size());
    Section(out, versionName, versionType, versionOffset ? versionOffset : recordAt,
            versionSize ? versionSize : record.size());
    return out;
  }

  // Stores the lowest `bytes` bytes of `value`, least significant first: 0x0102 in two bytes
  // becomes 02 01. It overwrites and does not grow `out`, so the place must exist already.
  static void Put(std::string& out, std::size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      out[at + i] = static_cast<char>(value >> (8 * i));
  }
  // Appends a zeroed 64-byte section header and fills in the four fields used here. The order of
  // the calls thus decides the section's index.
  static void Section(std::string& out, uint32_t name, uint32_t type, uint64_t offset,
                      uint64_t size) {
    std::size_t at = out.size();
    out += std::string(64, '\0');
    Put(out, at, name, 4);
    Put(out, at + 4, type, 4);
    Put(out, at + 0x18, offset, 8);
    Put(out, at + 0x20, size, 8);
  }
};

TEST(VersionRecord, ReadsAHandMadeFile) {
  plat_test::ScratchFolder folder;
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended section numbering" : "plain section numbering");
    FakeElf elf;
    elf.extendedNumbering = extended;
    // A field that fills its whole width has no terminating zero; it ends with the field.
    std::memset(elf.record.data() + offsetof(plat::VersionRecord, fileVersion), '9', 32);
    std::optional<plat::VersionInfo> info =
        plat::ReadVersionInfo(folder.Write("f.so", elf.Bytes()));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fileVersionMS, 1u << 16 | 2);
    EXPECT_EQ(info->fileVersionLS, 3u << 16 | 4);
    EXPECT_EQ(info->productName, "Fake");
    EXPECT_EQ(info->fileVersion, std::string(32, '9'));
    EXPECT_EQ(info->legalCopyright, "(C)");
    EXPECT_EQ(info->fileDescription, "Desc");
    EXPECT_EQ(info->translation, 0x040704E4u);
  }
}

TEST(VersionRecord, MalformedFilesGiveNoRecord) {
  struct Case {
    const char* name;
    void (*change)(FakeElf&);
  };
  // Single changes to a valid file. The wrapping offset is so near the top of 64 bits that adding
  // the record's size passes zero. Type 8 marks a section with no bytes in the file. Name table
  // index 3 is one past the last of sections 0 to 2, and names[12] is the "n" of ".nxversion".
  const Case cases[] = {
      {"wrong magic", [](FakeElf& e) { e.record[6] = '2'; }},
      {"record cut short", [](FakeElf& e) { e.versionSize = sizeof(plat::VersionRecord) - 1; }},
      {"record past the end", [](FakeElf& e) { e.versionOffset = 1u << 20; }},
      {"record offset wraps", [](FakeElf& e) { e.versionOffset = ~uint64_t{0} - 8; }},
      {"record without bits", [](FakeElf& e) { e.versionType = 8; }},
      {"name past the table", [](FakeElf& e) { e.versionName = 5000; }},
      {"name not terminated", [](FakeElf& e) { e.names.pop_back(); }},
      {"other section name", [](FakeElf& e) { e.names[12] = 'm'; }},
      {"name table too large", [](FakeElf& e) { e.namesSize = ~uint64_t{0}; }},
      {"name table index out of range", [](FakeElf& e) { e.shstrndx = 3; }},
      {"reserved name table index", [](FakeElf& e) { e.shstrndx = 0xFF01; }},
      {"more sections than the file holds", [](FakeElf& e) { e.shnum = 60000; }},
      {"short section headers", [](FakeElf& e) { e.shentsize = 40; }},
      {"32-bit class", [](FakeElf& e) { e.elfClass = 1; }},
      {"big-endian", [](FakeElf& e) { e.elfData = 2; }},
  };
  plat_test::ScratchFolder folder;
  // The unchanged file must be readable first; otherwise the cases below could fail for a reason
  // other than their change.
  ASSERT_TRUE(plat::ReadVersionInfo(folder.Write("good.so", FakeElf().Bytes())));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeElf elf;
    c.change(elf);
    EXPECT_FALSE(plat::ReadVersionInfo(folder.Write("bad.so", elf.Bytes())));
  }
}

TEST(VersionRecord, UnreadableOrForeignFilesGiveNoRecord) {
  plat_test::ScratchFolder folder;
  std::ifstream in(kTestLibrary, std::ios::binary);
  std::string library{std::istreambuf_iterator<char>(in), {}};
  // Stops here if the library could not be read: the cut cases need real contents, and size() -
  // 100 would wrap for a short string.
  ASSERT_GT(library.size(), 1000u);
  struct Case {
    const char* name;
    std::string path;
  };
  // The first cut keeps 40 bytes, fewer than the 64 of an ELF64 header. The second removes the
  // last 100 bytes and counts on the section headers lying at the end of the library.
  const Case cases[] = {
      {"missing file", folder.Path("missing.so")},
      {"folder", folder.Path("")},
      {"empty file", folder.Write("empty", "")},
      {"text file", folder.Write("text", "just some text\n")},
      {"header cut", folder.Write("cut1", library.substr(0, 40))},
      {"section headers cut", folder.Write("cut2", library.substr(0, library.size() - 100))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(plat::ReadVersionInfo(c.path));
  }
}

} // namespace
