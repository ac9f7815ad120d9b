// The ifpacker program as the builder runs it: its exit codes, its one-line messages, the .xfb
// it writes, read back by the tests' own unpacker, and what a failure leaves behind.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "outside/ifpacker/tests/xfb_unpacker.h"
#include "outside/ifpacker/xfb_writer.h"
#include "outside/ifpacker/xif_reader.h"
#include "platform/tests/scratch_folder.h"
#include "platform/text_file.h"

// Runs the packer as a child process and judges it by its exit code, its two output streams and
// the folder it leaves behind. Each run goes through RunPacker, which returns an Outcome; the
// tests that need files work in a scratch folder, mostly on the text Fixture returns or a damaged
// form of it. Listing then shows whether a stray file remains. The reader, the checksum and the
// unpacker are also called directly, so that the program's output is compared with values computed
// in the test process.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The exit value stays -1 when the program could not be started or was ended by a signal, so it
// matches none of the packer's codes 0 to 3.
struct Outcome {
  int exit = -1;
  std::string out; ///< standard output
  std::string err; ///< standard error
};

// Reads until end of file or an error and then closes the descriptor, which the caller must not
// use again. End of file comes only once all write ends of the pipe are closed.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

/// Runs the installed packer with these arguments, optionally under a limit on the size of the
/// files it writes (a write past it fails, as on a full disk).
Outcome RunPacker(const std::vector<std::string>& args, rlim_t fileLimit = RLIM_INFINITY) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0)
    return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, the write ends become standard output and standard error; the read ends belong
  // to the parent and are closed there.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  // The array borrows the strings' own characters, so `args` must outlive the spawn. The casts
  // only satisfy the parameter type of posix_spawn.
  std::vector<char*> argv{const_cast<char*>(NEXORA_IFPACKER)};
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child inherits the limit, and the ignored signal makes the write fail instead of
  // ending the program.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // An ignored signal stays ignored across the start of a new program, whereas a handler would be
  // reset. By default SIGXFSZ ends the process, and the packer could not report the failed write.
  void (*savedSignal)(int) = signal(SIGXFSZ, fileLimit == RLIM_INFINITY ? SIG_DFL : SIG_IGN);
  rlimit limited = saved;
  // Only the soft limit changes; lowering the hard one could not be undone by an unprivileged
  // process.
  limited.rlim_cur = fileLimit;
  setrlimit(RLIMIT_FSIZE, &limited);
  pid_t pid;
  int spawned = posix_spawn(&pid, NEXORA_IFPACKER, &actions, nullptr, argv.data(), environ);
  // Restored at once, because the test process writes files of its own after this; the child keeps
  // what it inherited.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copies must go before draining, or the reads below would wait for an end of file
  // that never comes.
  close(out[1]);
  close(err[1]);
  Outcome o;
  // Reading one stream to its end before the other relies on the child's error text fitting in the
  // pipe's buffer.
  o.out = Drain(out[0]);
  o.err = Drain(err[0]);
  int status = 0;
  // The pid is set only by a successful spawn, so that is tested first.
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    o.exit = WEXITSTATUS(status);
  return o;
}

// Names of files and folders directly in the folder, not below it. The set makes comparison
// independent of the directory's order.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Counts line ends, so an unfinished last line would not count.
int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
std::string Fixture() {
  std::string text;
  EXPECT_TRUE(plat::ReadFileText(NEXORA_TEST_DATA "/device.xif", text));
  return text;
}

TEST(Ifpacker, PacksAnInterfaceFileThatUnpacksToTheSameContent) {
  plat_test::ScratchFolder dir;
  std::string xif = dir.Write("lamp.xif", Fixture());
  Outcome o = RunPacker({xif, dir.Path("lamp.xfb")});
  ASSERT_EQ(o.exit, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "");

  std::string packed;
  ASSERT_TRUE(plat::ReadFileText(dir.Path("lamp.xfb"), packed));
  ifpacker::XifContent unpacked, read;
  std::string why;
  ASSERT_TRUE(ifpacker_test::UnpackXfb(packed, unpacked, why)) << why;
  ifpacker::XifReport report;
  ASSERT_TRUE(ifpacker::ReadXif(Fixture(), read, report));
  EXPECT_EQ(unpacked, read);
  // A few values of the fixture, so that the comparison cannot pass on two empty contents.
  EXPECT_EQ(unpacked.minor, 402);
  EXPECT_EQ(unpacked.rows[1][12].value, 10000000);
  ASSERT_EQ(unpacked.files.size(), 2u);
  EXPECT_EQ(unpacked.files[1].bytes, (ifpacker::Bytes{0x00, 0x64, 0x00, 0x05}));
  EXPECT_EQ(unpacked.body.size(), 8u);
  EXPECT_EQ(Listing(dir.Path("")), (std::set<std::string>{"lamp.xif", "lamp.xfb"}));

  // Packing again gives the same bytes, over the file already there.
  ASSERT_EQ(RunPacker({xif, dir.Path("lamp.xfb")}).exit, 0);
  std::string again;
  ASSERT_TRUE(plat::ReadFileText(dir.Path("lamp.xfb"), again));
  EXPECT_EQ(again, packed);
}

TEST(Ifpacker, WritesTheHeaderItsDescriptionGives) {
  plat_test::ScratchFolder dir;
  ASSERT_EQ(RunPacker({dir.Write("a.xif", Fixture()), dir.Path("a.xfb")}).exit, 0);
  std::string packed;
  ASSERT_TRUE(plat::ReadFileText(dir.Path("a.xfb"), packed));
  ASSERT_GT(packed.size(), ifpacker::kXfbHeaderSize);
  // The length 8 is needed because the literal holds zero bytes, at which a plain C string would
  // end. After the four-letter mark come version 1 and flags 0, both 16-bit little-endian.
  EXPECT_EQ(packed.substr(0, 8), std::string("NXFB\x01\x00\x00\x00", 8));
  uint32_t length = 0, crc = 0;
  // Goes from the highest byte down, as the numbers are little-endian: the length sits at bytes 8
  // to 11, the checksum at 12 to 15.
  for (int i = 3; i >= 0; --i) {
    length = (length << 8) | static_cast<uint8_t>(packed[8 + i]);
    crc = (crc << 8) | static_cast<uint8_t>(packed[12 + i]);
  }
  EXPECT_EQ(length, packed.size() - ifpacker::kXfbHeaderSize);
  EXPECT_EQ(crc, ifpacker::Crc32(packed.substr(ifpacker::kXfbHeaderSize)));
  EXPECT_EQ(packed.substr(ifpacker::kXfbHeaderSize, 4), "VERS");
  // The unpacker refuses a damaged copy.
  packed[packed.size() - 1] ^= 1;
  ifpacker::XifContent content;
  std::string why;
  // Flipping one bit of the last byte keeps the length right, so the refusal must come from the
  // checksum.
  EXPECT_FALSE(ifpacker_test::UnpackXfb(packed, content, why));
  EXPECT_EQ(why, "checksum does not match");
}

TEST(Ifpacker, ChecksumsAgreeWithTheBitwiseCrcAtEveryLengthAroundItsSteps) {
  // A reference without tables, one bit at a time, to compare with the eight-byte steps of Crc32.
  auto bitwise = [](std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes) {
      c ^= static_cast<uint8_t>(b);
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
  };
  // The standard check value of CRC-32; nine bytes take one eight-byte step and one single byte.
  EXPECT_EQ(ifpacker::Crc32("123456789"), 0xCBF43926u);
  std::string bytes;
  // Lengths 0 to 39 pair zero to four eight-byte steps with each remainder from 0 to 7.
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(ifpacker::Crc32(bytes), bitwise(bytes)) << bytes.size() << " bytes";
    bytes += static_cast<char>(0x9D * i + 0x31);
  }
}

TEST(Ifpacker, RefusesMalformedInputWithOneLineAndLeavesTheOldFile) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"bad version", "File: x.xif XIF Version 4\n",
       "unexpected data in line 1: File: x.xif XIF "
       "Version 4 (parser phase 1)"},
      {"control characters", "File\x01\n", "line 1: File? (parser phase 1)"},
      {"bad escape", Fixture() + "\"\\q\n", "unrecognized escape code \\q in line 33, column 2"},
      {"long value", Fixture() + std::string(1200, ',') + "\n", "more than 500 items in line 33"},
      {"cut off", Fixture().substr(0, 300), "is incomplete: it ends in line 6 before"},
      {"empty", "", "is incomplete: it ends in line 0"},
  };
  for (const Case& c : cases) {
    plat_test::ScratchFolder dir;
    std::string xif = dir.Write("in.xif", c.text);
    // An output from an earlier run, which must survive because the input is refused before
    // anything is written.
    std::string xfb = dir.Write("in.xfb", "the old file");
    Outcome o = RunPacker({xif, xfb});
    EXPECT_EQ(o.exit, 2) << c.name;
    EXPECT_EQ(Lines(o.err), 1) << c.name << ": " << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.name << ": " << o.err;
    std::string left;
    ASSERT_TRUE(plat::ReadFileText(xfb, left));
    EXPECT_EQ(left, "the old file") << c.name;
    EXPECT_EQ(Listing(dir.Path("")), (std::set<std::string>{"in.xif", "in.xfb"})) << c.name;
  }
}

TEST(Ifpacker, ReportsAnInputItCannotRead) {
  plat_test::ScratchFolder dir;
  // The second input is the scratch folder itself, which exists but is not a readable file.
  for (const std::string& input : {dir.Path("missing.xif"), dir.Path("")}) {
    Outcome o = RunPacker({input, dir.Path("out.xfb")});
    EXPECT_EQ(o.exit, 2) << input;
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    // Only the start is compared, since the system's own error text follows.
    EXPECT_EQ(o.err.rfind("ifpacker: Cannot read " + input + ": ", 0), 0u) << o.err;
  }
  EXPECT_TRUE(Listing(dir.Path("")).empty());
}

TEST(Ifpacker, AnswersAWrongCommandLineWithItsUsage) {
  plat_test::ScratchFolder dir;
  std::string xif = dir.Write("a.xif", Fixture());
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {xif}, {xif, dir.Path("a.xfb"), "extra"}}) {
    Outcome o = RunPacker(args);
    EXPECT_EQ(o.exit, 1) << args.size();
    // The usage text comes without the "ifpacker: " prefix that other messages carry.
    EXPECT_EQ(o.err, "Usage: ifpacker XIF-FILE XFB-FILE\n");
  }
  Outcome help = RunPacker({"--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_EQ(help.out.rfind("Usage: ifpacker XIF-FILE XFB-FILE\n", 0), 0u);
  // The list with three arguments names a.xfb, yet nothing is created: the count is checked before
  // any file is touched.
  EXPECT_EQ(Listing(dir.Path("")), std::set<std::string>{"a.xif"});
}

TEST(Ifpacker, RefusesToPackAFileOverItself) {
  plat_test::ScratchFolder dir;
  std::string xif = dir.Write("a.xif", Fixture());
  // A different spelling of the same file, which comparing the path texts would miss; the packer
  // compares device and inode.
  Outcome o = RunPacker({xif, dir.Path("./a.xif")});
  EXPECT_EQ(o.exit, 1);
  EXPECT_NE(o.err.find("would replace the interface file"), std::string::npos) << o.err;
  std::string left;
  ASSERT_TRUE(plat::ReadFileText(xif, left));
  EXPECT_EQ(left, Fixture());
}

TEST(Ifpacker, LeavesNothingBehindWhenTheWriteFails) {
  // A file large enough that the size limit stops its write part-way.
  std::string big = Fixture() + "NVVAL\n";
  // 200 lines of ten values make 2,000 values, well above the 512-byte limit used below.
  for (int i = 0; i < 200; ++i)
    big += "0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 0x09 0x0A\n";
  struct Case {
    const char* name;
    const char* output; ///< below the scratch folder
    rlim_t limit;
  } cases[] = {
      {"folder missing", "no/such/out.xfb", RLIM_INFINITY},
      {"output is a folder", "out.xfb", RLIM_INFINITY},
      {"write stopped part-way", "out.xfb", 512},
  };
  for (const Case& c : cases) {
    plat_test::ScratchFolder dir;
    std::string xif = dir.Write("in.xif", big);
    if (std::string(c.name) == "output is a folder")
      fs::create_directory(dir.Path(c.output));
    // Taken after the output folder is made, so that folder counts as already present.
    std::set<std::string> before = Listing(dir.Path(""));
    Outcome o = RunPacker({xif, dir.Path(c.output)}, c.limit);
    EXPECT_EQ(o.exit, 3) << c.name << ": " << o.err;
    EXPECT_EQ(Lines(o.err), 1) << c.name << ": " << o.err;
    EXPECT_EQ(o.err.rfind("ifpacker: Cannot write " + dir.Path(c.output) + ": ", 0), 0u)
        << c.name << ": " << o.err;
    EXPECT_EQ(Listing(dir.Path("")), before) << c.name;
    // Listing does not look into subfolders, so a file left inside the output folder needs its own
    // check.
    if (fs::is_directory(dir.Path(c.output))) {
      EXPECT_TRUE(fs::is_empty(dir.Path(c.output))) << c.name;
    }
  }
}

} // namespace
