// model_gen: writes a generated device model of a chosen scale for the compile benchmarks, and a
// plain-C rendering of the same declarations and bodies that gcc and tcc compile.
//
//   model_gen [--scale N] [--mode tarvo|brevik] [--stand-in-types] <folder>
//
// Writes <folder>/model.kx and <folder>/model.c, and for a large scale the part files they
// include (the bodies, cut so that no file grows past kPartLines lines). Scale 1 declares 4,096
// network variables, configuration properties, functional blocks, structs, functions and when
// clauses in the mix of the mode's row below, with every other kind of network object beside
// them (configuration NVs, message tags, device, NV and FB property lists, the file directory
// of direct memory files); a larger scale keeps the declarations (the name and NV limits of the
// modes bound them) and grows the function bodies and the when clauses, so that scale N has
// about N times the tokens of scale 1. The output is the same for the same arguments.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/strings.h"
#include "platform/text_file.h"

namespace {

using plat::Format;

/// What scale 1 declares in a mode, within the mode's limits (NV elements, functional blocks).
struct Mix {
  const char* mode;
  int nvs;        // network variables, the functional blocks' members among them
  int families;   // configuration-property families
  int blocks;     // functional blocks
  int structs;    // struct types
  int functions;  // function definitions
  int whens;      // when clauses, each with its task
  int configNvs;  // configuration NVs, each the property of one output NV
  int tags;       // message tags, every fourth one not bindable
  int nvElements; // NV limit of the mode (every array element counts)
  int blockLimit; // functional-block limit of the mode
};
constexpr Mix kMixes[] = {
    {"tarvo", 1536, 256, 128, 256, 960, 960, 64, 16, 4096, 254},
    {"brevik", 200, 1024, 48, 1024, 900, 900, 8, 8, 254, 254},
};

constexpr int kMaxNames = 7200;     // names a compile can hold
constexpr int kHeaderNames = 600;   // kept free for the system headers' names
constexpr int kPartLines = 30000;   // a file is cut before it grows past this
constexpr int kStatementsAtOne = 4; // statements of a function body at scale 1
constexpr int kStepMacros = 16;     // STEP_0 to STEP_15
// The share of scale 1's tokens that does not grow with the scale (declarations, function heads
// and the system headers), measured on both mixes. The bodies and when clauses grow by
// BodyGrowth, so that scale N has about N times the tokens of scale 1.
constexpr double kFixedShare = 0.38;

int BodyGrowth(int scale, int atOne) {
  double growth = scale + (scale - 1) * kFixedShare / (1 - kFixedShare);
  return static_cast<int>(growth * atOne + 0.5);
}

// The type-library items the model names, from the installation's standard type library
// (installation/types/library): two CP types of one value type for the families, taken in turn
// so that a property list never names one CP type twice, and a functional profile with the
// output member that its blocks implement, by NVs of a standard type. --stand-in-types defines
// them as macros for a basic type instead, for a compiler that does not yet declare typedef and
// type-library names.
constexpr const char* kCpTypes[] = {"SCPT_poll_interval", "SCPT_max_send_time"};
constexpr const char* kProfile = "SFPT_sensor";
constexpr const char* kProfileMember = "nvoValue"; // an output of any type
constexpr const char* kMemberType = "SNVT_count";
// The configuration NVs' CP type, one of the families' that names an NV type (SNVT_elapsed_time).
constexpr const char* kConfigNvType = kCpTypes[1];
// The type of the output through which the host reaches the property files as direct memory
// files; a build refuses properties in files that no access method reaches.
constexpr const char* kAddressType = "SNVT_address";
constexpr const char* kStandInBase = "unsigned long"; // what the stand-ins and the C stand for

enum NvKind { NV_INT, NV_LONG, NV_ULONG, NV_RECORD, NV_MEMBER };

struct Nv {
  bool input;
  NvKind kind;
  int record;   // the struct type of NV_RECORD
  int elements; // 1, or the array's count
};

/// A small fixed-seed generator, so that a scale always gives the same model.
struct Random {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 11);
  }
  int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint32_t>(n)) : 0; }
};

/// Text of one rendering (Kestrix C or plain C), cut into files of at most kPartLines lines.
class Output {
public:
  Output(std::string folder, std::string mainName, std::string partPattern)
      : folder_(std::move(folder)), mainName_(std::move(mainName)),
        partPattern_(std::move(partPattern)) {
    files_.push_back({mainName_, "", 0});
  }
  /// Appends text; a chunk is never cut, so a construct stays in one file.
  void Add(const std::string& text) {
    int lines = 0;
    for (char c : text)
      lines += c == '\n';
    if (cutting_ && files_.back().lines + lines > kPartLines && files_.back().lines > 0) {
      std::string name = Format(partPattern_.c_str(), static_cast<int>(files_.size()) + 1);
      files_[0].text += Format("#include \"%s\"\n", name.c_str());
      ++files_[0].lines;
      files_.push_back({name, "", 0});
    }
    files_.back().text += text;
    files_.back().lines += lines;
    totalLines_ += lines;
  }
  /// From here on the text may go to part files; the main file then only includes them.
  void StartParts() {
    cutting_ = true;
    files_.push_back({Format(partPattern_.c_str(), 2), "", 0});
    files_[0].text += Format("#include \"%s\"\n", files_.back().name.c_str());
    ++files_[0].lines;
  }
  /// Puts the bodies back into the main file when they fit there with it.
  void JoinSmallParts() {
    if (files_.size() != 2 || files_[0].lines + files_[1].lines > kPartLines)
      return;
    std::string include = Format("#include \"%s\"\n", files_[1].name.c_str());
    files_[0].text.erase(files_[0].text.rfind(include), include.size());
    files_[0].text += files_[1].text;
    files_[0].lines += files_[1].lines - 1;
    files_.pop_back();
  }
  bool Write() const {
    for (const File& f : files_) {
      plat::TextWriter out;
      if (!out.Open(folder_ + "/" + f.name) || !out.Write(f.text) || !out.Close()) {
        fprintf(stderr, "model_gen: cannot write %s/%s\n", folder_.c_str(), f.name.c_str());
        return false;
      }
    }
    return true;
  }
  int Lines() const { return totalLines_ + static_cast<int>(files_.size()) - 1; }
  int Files() const { return static_cast<int>(files_.size()); }

private:
  struct File {
    std::string name;
    std::string text;
    int lines;
  };
  std::string folder_, mainName_, partPattern_;
  std::vector<File> files_;
  bool cutting_ = false;
  int totalLines_ = 0;
};

/// Writes both renderings side by side; `kx` and `c` are the same construct in each language.
class Model {
public:
  Model(const std::string& folder, const Mix& mix, int scale, bool standIns)
      : mix_(mix), scale_(scale), standIns_(standIns), kx_(folder, "model.kx", "model_part%d.h"),
        c_(folder, "model.c", "model_c_part%d.h") {}

  bool Build() {
    Head();
    Structs();
    Families();
    ConfigNvs();
    NetworkVariables();
    FileDirectory();
    Tags();
    Blocks();
    kx_.StartParts();
    c_.StartParts();
    Functions();
    Whens();
    kx_.JoinSmallParts();
    c_.JoinSmallParts();
    return CheckLimits();
  }
  bool Write() const { return kx_.Write() && c_.Write(); }
  void Summary() const {
    printf("model.kx: %d lines in %d file(s); model.c: %d lines in %d file(s)\n", kx_.Lines(),
           kx_.Files(), c_.Lines(), c_.Files());
    printf("%s mode, scale %d: %d network variables (%d elements), %d configuration NVs, %d CP "
           "families, %d functional blocks, %d message tags, %d structs, %d functions, %d when "
           "clauses, %d names\n",
           mix_.mode, scale_, mix_.nvs, NvElements(), mix_.configNvs, mix_.families, mix_.blocks,
           mix_.tags, mix_.structs, mix_.functions, WhenCount(), Names());
  }

private:
  void Both(const std::string& kx, const std::string& c) {
    kx_.Add(kx);
    c_.Add(c);
  }
  void Same(const std::string& text) { Both(text, text); }

  void Head() {
    Both(Format("/* A generated device model: %s mode, scale %d. */\n", mix_.mode, scale_),
         Format("/* The plain-C rendering of a generated device model: %s mode, scale %d. */\n",
                mix_.mode, scale_));
    std::string standIns, types;
    for (const char* name : {kCpTypes[0], kCpTypes[1], kMemberType, kAddressType}) {
      standIns += Format("#define %s %s\n", name, kStandInBase);
      types += Format("typedef %s %s;\n", kStandInBase, name);
    }
    Both(standIns_ ? standIns : "",
         types + "struct fblock { void *member; const char *name; void *property; };\n");
    std::string macros;
    for (int i = 0; i < kStepMacros; ++i)
      macros += Format("#define STEP_%d %d\n", i, i + 1);
    macros += "#define CLAMP(x, l, h) ((x) < (l) ? (l) : (x) > (h) ? (h) : (x))\n";
    Same(macros);
  }

  void Structs() {
    for (int k = 0; k < mix_.structs; ++k)
      // Network variables name a structure by a typedef: the interface table has no name for a
      // bare structure tag.
      Same(Format("typedef struct rec_%d { int lo; int hi; long sum; } rec_%d_t;\n", k, k));
  }

  void Families() {
    static const char* const kInfo[] = {"", "cp_info(offline) ", "cp_info(reset_required) ",
                                        "cp_info(device_specific, offline) "};
    for (int k = 0; k < mix_.families; ++k) {
      std::string range = k % 5 == 0 ? Format("range_mod_string(\"%d:%d\") ", k % 7, 90) : "";
      const char* type = kCpTypes[k % 2];
      Both(Format("cp_family %s%s%s fam_%d = %d;\n", kInfo[k % 4], range.c_str(), type, k, k % 90),
           Format("%s fam_%d = %d;\n", type, k, k % 90));
    }
    Both("device_properties { fam_0, fam_1 }\n",
         "void *device_properties[] = { &fam_0, &fam_1 };\n");
  }

  /// Configuration NVs of a CP type that names an NV type; output NV k (k % 4 == 2) takes
  /// configuration NV k / 4 % configNvs as its property, while there are unused ones.
  void ConfigNvs() {
    for (int k = 0; k < mix_.configNvs; ++k)
      Both(Format("network input cp %s cfg_%d;\n", kConfigNvType, k),
           Format("%s cfg_%d;\n", kConfigNvType, k));
  }

  void FileDirectory() {
    Both(Format("network output polled %s nvoFileDirectory;\n", kAddressType),
         Format("%s nvoFileDirectory;\n", kAddressType));
  }

  void Tags() {
    for (int k = 0; k < mix_.tags; ++k)
      Both(Format("msg_tag %stag_%d;\n", k % 4 == 3 ? "bind_info(nonbind) " : "", k),
           Format("int tag_%d;\n", k));
  }

  /// The type of an NV in both renderings.
  std::string TypeOf(const Nv& nv) const {
    switch (nv.kind) {
    case NV_INT:
      return "int";
    case NV_LONG:
      return "long";
    case NV_ULONG:
      return "unsigned long";
    case NV_RECORD:
      return Format("rec_%d_t", nv.record);
    case NV_MEMBER:
      return kMemberType;
    }
    return "int";
  }
  static std::string NameOf(int k, const Nv& nv) {
    return Format("%s_%d", nv.input ? "nvi" : "nvo", k);
  }

  void NetworkVariables() {
    // The functional blocks' members first, then inputs and outputs of every kind in turn.
    for (int k = 0; k < mix_.nvs; ++k) {
      Nv nv{false, NV_MEMBER, 0, 1};
      if (k >= mix_.blocks) {
        int j = k - mix_.blocks;
        nv.input = j % 2 == 0;
        nv.kind = static_cast<NvKind>(j / 2 % 4);
        nv.record = j % mix_.structs;
        if (!nv.input && j % 32 == 1 && nv.kind != NV_RECORD)
          nv.elements = 2;
      }
      nvs_.push_back(nv);
      (nv.input ? inputs_ : outputs_).push_back(k);
      Declare(k, nv);
    }
  }

  void Declare(int k, const Nv& nv) {
    std::string name = NameOf(k, nv);
    std::string type = TypeOf(nv);
    std::string array = nv.elements > 1 ? Format("[%d]", nv.elements) : "";
    std::string kxHead = nv.input ? "network input " : "network output ";
    if (nv.input && k % 12 == 4)
      kxHead += "polled ";
    if (!nv.input && k % 10 == 3)
      kxHead += "bind_info(unackd_rpt) ";
    std::string init = !nv.input && nv.kind != NV_RECORD && nv.elements == 1 && k % 3 == 0
                           ? Format(" = %d", k % 50)
                           : "";
    // Every fourth output NV has a property list of one or two families, and some others one
    // configuration NV each.
    std::string kxProps, cProps;
    if (!nv.input && nv.elements == 1 && k % 4 == 2 && configNvsUsed_ < mix_.configNvs) {
      kxProps = Format(" nv_properties { cfg_%d }", configNvsUsed_);
      cProps = Format("void *%s_properties[] = { &cfg_%d };\n", name.c_str(), configNvsUsed_);
      ++configNvsUsed_;
    } else if (!nv.input && k % 4 == 1) {
      int a = k % mix_.families, b = (k / 4) % mix_.families;
      if (a != b && a % 2 == b % 2)
        b = (b + 1) % mix_.families; // the other CP type
      std::string list = a == b ? Format("fam_%d", a) : Format("fam_%d, fam_%d", a, b);
      std::string refs = a == b ? Format("&fam_%d", a) : Format("&fam_%d, &fam_%d", a, b);
      kxProps = Format(" nv_properties { %s }", list.c_str());
      cProps = Format("void *%s_properties[] = { %s };\n", name.c_str(), refs.c_str());
    }
    Both(Format("%s%s %s%s%s%s;\n", kxHead.c_str(), type.c_str(), name.c_str(), array.c_str(),
                init.c_str(), kxProps.c_str()),
         Format("%s %s%s%s;\n%s", type.c_str(), name.c_str(), array.c_str(), init.c_str(),
                cProps.c_str()));
  }

  void Blocks() {
    for (int k = 0; k < mix_.blocks; ++k) {
      std::string member = NameOf(k, nvs_[static_cast<size_t>(k)]);
      int family = (k * 7) % mix_.families;
      Both(Format("fblock %s {\n  %s implements %s;\n} fb_%d external_name(\"fb%d\") "
                  "fb_properties { fam_%d };\n",
                  kProfile, member.c_str(), kProfileMember, k, k, family),
           Format("struct fblock fb_%d = {\n  &%s,\n  \"fb%d\", &fam_%d };\n", k, member.c_str(), k,
                  family));
    }
  }

  /// An NV reference that can be read (an input) or written (an output) as a number: its
  /// element or member, and whether it holds a long.
  std::string Access(int k, bool* isLong) const {
    const Nv& nv = nvs_[static_cast<size_t>(k)];
    std::string name = NameOf(k, nv);
    *isLong = nv.kind != NV_INT;
    if (nv.kind == NV_RECORD)
      return name + ".sum";
    if (nv.elements > 1)
      return name + Format("[%d]", k % nv.elements);
    return name;
  }
  std::string InputRead() {
    bool isLong;
    return Access(inputs_[static_cast<size_t>(random_.Below(static_cast<int>(inputs_.size())))],
                  &isLong);
  }
  std::string OutputWrite(const char* longValue, const char* intValue) {
    // The members of functional blocks are written too; they hold a count.
    bool isLong;
    std::string target = Access(
        outputs_[static_cast<size_t>(random_.Below(static_cast<int>(outputs_.size())))], &isLong);
    return Format("  %s = %s;\n", target.c_str(), isLong ? longValue : intValue);
  }

  /// One statement of a function body (its locals a, b, i, t and parameters p, q).
  std::string Statement(int function) {
    switch (random_.Below(13)) {
    case 0:
      return Format("  a = (p + q) * STEP_%d;\n", random_.Below(kStepMacros));
    case 1:
      return Format("  b = a - q / %d;\n", 2 + random_.Below(7));
    case 2:
      return "  t = t + a * b - (b << 1);\n";
    case 3:
      return "  if (a > b) a = b; else b = a + 1;\n";
    case 4:
      return Format("  for (i = 0; i < %d; i++) t += i;\n", 2 + random_.Below(9));
    case 5:
      return "  while (b < 10) b = b + 2;\n";
    case 6:
      return OutputWrite("t", "a");
    case 7:
      return Format("  t = t + %s;\n", InputRead().c_str());
    case 8:
      if (function == 0)
        return "  t = t - 1;\n";
      return Format("  t = t + f_%d(a, b);\n", random_.Below(function));
    case 9:
      return "  switch (a) { case 1: b = 2; break; default: b = 0; }\n";
    case 10:
      return Format("  a = CLAMP(b, %d, %d);\n", random_.Below(5), 20 + random_.Below(40));
    case 11:
      return Format("  b = (a & %d) | (q ^ %d);\n", 1 + random_.Below(15), random_.Below(8));
    default:
      return "  t = a > b ? t : t - 1;\n";
    }
  }

  void Functions() {
    for (int k = 0; k < mix_.functions; ++k) {
      std::string body = Format("/* Step %d of the device's work. */\nlong f_%d(int p, int q)\n"
                                "{\n  int a, b, i;\n  long t;\n  a = p; b = q; t = 0;\n",
                                k, k);
      for (int s = 0, n = BodyGrowth(scale_, kStatementsAtOne); s < n; ++s)
        body += Statement(k);
      body += "  return t;\n}\n";
      Same(body);
    }
  }

  void Whens() {
    for (int k = 0; k < WhenCount(); ++k) {
      int input = inputs_[static_cast<size_t>(k) % inputs_.size()];
      bool isLong;
      std::string source = Access(input, &isLong);
      std::string head = Format("when (nv_update_occurs(%s))\n",
                                NameOf(input, nvs_[static_cast<size_t>(input)]).c_str());
      std::string body = Format("{\n  long t;\n  t = %s + %d;\n", source.c_str(), k % 9 + 1);
      body += OutputWrite("t", "t & 63");
      body += Format("  t = t + f_%d(%d, 2);\n", random_.Below(mix_.functions), k % 40);
      body += "}\n";
      Both(head + body, Format("void when_%d(void)\n", k) + body);
    }
  }

  int WhenCount() const { return BodyGrowth(scale_, mix_.whens); }
  int NvElements() const {
    int n = mix_.configNvs + 1; // and the file directory
    for (const Nv& nv : nvs_)
      n += nv.elements;
    return n;
  }
  int Names() const {
    // Every declared name, the parameters, locals, members and macros, and the library's.
    return mix_.nvs + mix_.configNvs + 1 + mix_.tags + mix_.families + mix_.blocks + mix_.structs +
           mix_.functions + 9 + kStepMacros + 4 + 6;
  }
  bool CheckLimits() const {
    if (NvElements() > mix_.nvElements || mix_.blocks > mix_.blockLimit ||
        Names() > kMaxNames - kHeaderNames) {
      fprintf(stderr, "model_gen: the %s mix exceeds the mode's limits\n", mix_.mode);
      return false;
    }
    return true;
  }

  const Mix& mix_;
  int scale_;
  bool standIns_;
  Output kx_, c_;
  Random random_;
  std::vector<Nv> nvs_;
  std::vector<int> inputs_, outputs_;
  int configNvsUsed_ = 0;
};

int Usage() {
  fputs("usage: model_gen [--scale N] [--mode tarvo|brevik] [--stand-in-types] <folder>\n", stderr);
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  int scale = 1;
  const Mix* mix = &kMixes[0];
  bool standIns = false;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--scale" && i + 1 < argc) {
      scale = atoi(argv[++i]);
      if (scale < 1 || scale > 64)
        return Usage();
    } else if (arg == "--mode" && i + 1 < argc) {
      std::string name = argv[++i];
      mix = nullptr;
      for (const Mix& m : kMixes)
        if (name == m.mode)
          mix = &m;
      if (!mix)
        return Usage();
    } else if (arg == "--stand-in-types") {
      standIns = true;
    } else if (arg[0] != '-' && !folder) {
      folder = argv[i];
    } else {
      return Usage();
    }
  }
  if (!folder)
    return Usage();
  Model model(folder, *mix, scale, standIns);
  if (!model.Build() || !model.Write())
    return 1;
  model.Summary();
  return 0;
}
