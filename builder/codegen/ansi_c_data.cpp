// The device's data as C objects: the network variables, the configuration-property value
// files with their template file and directory, and the Brevik self-identification and
// application initialization data.
#include <algorithm>

#include "builder/codegen/ansi_c.h"
#include "builder/codegen/c_text.h"
#include "builder/model/file_access_prefs.h"
#include "builder/model/xif_file.h"
#include "builder/project/preferences.h"
#include "builder/service/builder_console.h"
#include "platform/strings.h"

namespace {

constexpr unsigned kStrNoTemplateRecord = 68;
constexpr int kErrNoTemplateRecord = 35;

constexpr int kTemplateFileType = 2;
constexpr int kBytesPerRow = 8;
/// How deep a named type is followed to learn whether it is a scalar.
constexpr int kMaxTypeDepth = 32;

/// One network variable, or one array of them, in the order of the type information.
struct NvGroup {
  int position;   // of the (first) item
  unsigned count; // elements of an array of separate items; 0 for a single item
};

std::vector<NvGroup> NvGroups(const CKxt& kxt) {
  std::vector<NvGroup> groups;
  for (int i = 0; i < kxt.nvs.GetCount(); ++i) {
    unsigned count = 0;
    if (!kxt.IsNvArray(i, count))
      count = 0;
    groups.push_back({i, count});
    if (count)
      i += static_cast<int>(count) - 1;
  }
  return groups;
}

/// The C name of a variable: an array's base name, or a lone name with "~" written "__".
std::string CName(const CKxt::CNv& nv, bool array) {
  if (array)
    return nv.GetBaseName();
  std::string out;
  for (char c : nv.name.Get())
    if (c == '~')
      out += "__";
    else
      out += c;
  return out;
}

/// The dimension of a declaration.
std::string Dimension(const CKxt::CItem& item, unsigned arrayCount) {
  if (arrayCount)
    return "[" + std::to_string(arrayCount) + "]";
  const int size = item.arraySize.Get();
  return size >= 1 ? "[" + std::to_string(size) + "]" : "";
}

/// The length of a text's last line.
size_t LastLineLength(const std::string& text) {
  size_t end = text.rfind('\n');
  return end == std::string::npos ? text.size() : text.size() - end - 1;
}

/// Texts joined as the entries of an initializer, each on a line of its own.
std::string InitializerList(const std::vector<std::string>& entries) {
  std::string text;
  for (size_t i = 0; i < entries.size(); ++i)
    text += (i ? ",\n    " : "\n    ") + entries[i];
  return text;
}

} // namespace

std::string AnsiC::DescribeItemKinds(const CKxt::CItem& item, const char* prefix,
                                     const char* suffix, bool configNv) const {
  std::vector<std::string> words;
  if (configNv)
    words.push_back("cp");
  // A property's record carries no changeable flag: an unset one is no changeable type.
  const bool isNv = dynamic_cast<const CKxt::CNv*>(&item) != nullptr;
  if (item.changeable.Get(!isNv))
    words.push_back("changeable_type");
  if (item.inheriting.Get()) {
    const std::string former = item.declaredType.Get(true);
    words.push_back(item.declaredType.IsSet(false) && !former.empty()
                        ? former + " (inheriting)"
                        : std::string("inherited type"));
  }
  if (words.empty())
    return "";
  std::string text = prefix ? prefix : "";
  for (size_t i = 0; i < words.size(); ++i)
    text += (i ? ", " : "") + words[i];
  return text + (suffix ? suffix : "");
}

bool AnsiC::GetItemInitializer(const CKxt::CItem& item, std::string& text) const {
  // The text the model built, again with signed bytes as numbers: the last value record of
  // the item, through its type, a property with its array size.
  text.clear();
  const bool isNv = dynamic_cast<const CKxt::CNv*>(&item) != nullptr;
  const bool none = (isNv ? typeInfo->nvValues : typeInfo->cpValues).IsEmpty();
  const CKxt::ValueRecord* value = none ? nullptr : typeInfo->LookUpValue(item.index.Get(), isNv);
  const CKxt::TypeRecord* type = value ? typeInfo->LookUpType(item.typeName.Get()) : nullptr;
  if (!type || type->elements.IsEmpty())
    return false;
  int position = 0;
  typeInfo->GetInitializerText(type->elements.GetAt(0), isNv ? 0 : item.arraySize.Get(),
                               value->entries, position, text, true);
  return !text.empty();
}

std::string AnsiC::ZeroInitializer(const std::string& typeName, int arraySize) const {
  if (arraySize >= 1)
    return "{0}";
  std::string name = typeName;
  for (int depth = 0; depth < kMaxTypeDepth; ++depth) {
    const std::string host = GetHostTypeName(name);
    if (host == "kxsChar" || host == "kxuChar" || host == "kxsInt" || host == "kxuInt")
      return "0";
    const CKxt::TypeRecord* type = host == name ? typeInfo->LookUpType(name) : nullptr;
    if (!type || type->elements.IsEmpty())
      return "{0}";
    const CKxt::TypeElement& top = type->elements.GetAt(0);
    const int kind = top.kind.Get();
    if (top.arraySize.Get() != 0)
      return "{0}";
    if (kind == CKxt::kxChar || kind == CKxt::kxInt)
      return "0";
    if (kind != CKxt::kxReference)
      return "{0}";
    name = top.typeName.Get();
  }
  return "{0}";
}

bool AnsiC::WriteNvDeclarations(StringList& lines) {
  if (typeInfo->nvs.IsEmpty())
    return true;
  lines.AddTail("\n/*\n *  Network Variables");
  if (Verbose()) {
    lines.AddTail(" *  The network variables of the device are implemented in " +
                  GetDeviceSourceName() + ".");
    lines.AddTail(" *  They are declared here, so that every module of the application that");
    lines.AddTail(" *  includes this file can read and write them directly. Use the framework");
    lines.AddTail(" *  to send a changed output to the network; the framework updates an input");
    lines.AddTail(" *  when a new value arrives from the network.");
  }
  lines.AddTail(" */");
  for (const NvGroup& group : NvGroups(*typeInfo)) {
    const CKxt::CNv& nv = typeInfo->nvs.GetAt(group.position);
    std::string line = "extern ";
    line += nv.readOnly.Get() ? "const " : "";
    line += nv.output.Get() ? "" : "volatile ";
    line += GetHostTypeName(nv.typeName.Get());
    line += ' ';
    line += CName(nv, group.count);
    line += Dimension(nv, group.count);
    line += ';';
    lines.AddTail(std::move(line));
  }
  return true;
}

bool AnsiC::WriteNvDefinitions(StringList& lines) {
  if (typeInfo->nvs.IsEmpty())
    return true;
  lines.AddTail("\n/*\n *  Network Variables");
  if (Verbose())
    lines.AddTail(Template(tplNvsMessage));
  lines.AddTail(" */");

  const bool dmf = UsesDirectMemoryFiles();
  struct Definition {
    std::string text;    // up to and including its ";"
    std::string comment; // "" when it has none
  };
  std::vector<Definition> definitions;
  for (const NvGroup& group : NvGroups(*typeInfo)) {
    const CKxt::CNv& nv = typeInfo->nvs.GetAt(group.position);
    std::string text = std::string(nv.output.Get() ? "" : "volatile ") +
                       (nv.readOnly.Get() ? "const " : "") +
                       DescribeItemKinds(nv, "/* ", " */ ", nv.configNv.Get()) +
                       GetHostTypeName(nv.typeName.Get()) + " " + CName(nv, group.count) +
                       Dimension(nv, group.count);

    std::string value;
    if (dmf && nv.key.Get() == fileAccess->GetAddressNv().key.Get(true)) {
      // The address variable tells network tools where the direct memory file window lies.
      value = "{\n    VYN_DMF_WINDOW_START/256u, VYN_DMF_WINDOW_START%256u\n}";
    } else if (group.count) {
      // The elements' values in their places: an element without one before an element with
      // one is zero, so that no value moves to another element.
      std::vector<std::string> entries;
      size_t last = 0;
      for (unsigned k = 0; k < group.count; ++k) {
        std::string element;
        if (GetItemInitializer(typeInfo->nvs.GetAt(group.position + static_cast<int>(k)), element))
          last = k + 1;
        entries.push_back(element);
      }
      entries.resize(last);
      for (std::string& entry : entries)
        if (entry.empty())
          entry = ZeroInitializer(nv.typeName.Get(), 0);
      if (!entries.empty())
        value = "{" + InitializerList(entries) + "\n}";
    } else if (std::string own; GetItemInitializer(nv, own)) {
      // A variable declared as an array has its own value; the items after it are others.
      value = nv.arraySize.Get() >= 1 ? "{\n    " + own + "\n}" : own;
    }
    if (!value.empty())
      text += " = " + value;
    text += ";";

    std::string first = DecodeInterfaceText(nv.selfDoc.Get());
    std::string sd = CCommentText(first);
    if (group.count) {
      const CKxt::CNv& lastNv =
          typeInfo->nvs.GetAt(group.position + static_cast<int>(group.count) - 1);
      std::string lastText = DecodeInterfaceText(lastNv.selfDoc.Get());
      if (lastText != first) {
        sd += "\" ... \"" + CCommentText(lastText);
        first += lastText;
      }
    }
    definitions.push_back({text, first.empty() ? "" : "/* sd_string(\"" + sd + "\") */"});
  }

  size_t longest = 0;
  for (const Definition& d : definitions)
    longest = std::max(longest, LastLineLength(d.text));
  for (const Definition& d : definitions) {
    if (d.comment.empty()) {
      lines.AddTail(d.text);
      if (d.text.find('\n') != std::string::npos)
        lines.AddTail("");
      continue;
    }
    const size_t blanks = std::max<size_t>(1, longest + 4 - LastLineLength(d.text));
    lines.AddTail(d.text + std::string(blanks, ' ') + d.comment);
    lines.AddTail("");
  }
  lines.AddTail("");
  return true;
}

void AnsiC::WriteValueFileMembers(StringList& lines, bool readOnly, std::string& initializers) {
  struct Member {
    std::string text;
    std::string comment;
  };
  std::vector<Member> members;
  std::vector<std::string> values;
  bool any = false;
  for (const CKxt::CCp& cp : typeInfo->cps) {
    if (cp.readOnly.Get() != readOnly)
      continue;
    const int size = cp.arraySize.Get();
    const std::string type = GetHostTypeName(cp.typeName.Get());
    Member member{"    " + type + " " + cp.name.Get() +
                      (size >= 1 ? "[" + std::to_string(size) + "]" : "") + ";",
                  ""};
    const std::string kinds = DescribeItemKinds(cp, "", "", false);
    const std::string sd = CCommentText(DecodeInterfaceText(cp.selfDoc.Get()));
    if (!kinds.empty() && !sd.empty())
      member.comment = "/* " + kinds + ", sd_string(\"" + sd + "\") */";
    else if (!sd.empty())
      member.comment = "/* sd_string(\"" + sd + "\") */";
    else if (!kinds.empty())
      member.comment = "/* " + kinds + " */";
    members.push_back(member);

    // Members keep their places in the initializer: one without a value is zero, after the
    // last value too, so that every member is initialized explicitly (a compiler that checks
    // for missing initializers accepts the file).
    std::string value;
    if (GetItemInitializer(cp, value))
      any = true;
    values.push_back(value.empty() ? ZeroInitializer(cp.typeName.Get(), size) : value);
  }
  // Without any value the object takes the plain zero initializer.
  initializers = any ? InitializerList(values) : "";

  size_t longest = 0;
  for (const Member& m : members)
    longest = std::max(longest, m.text.size());
  for (const Member& m : members)
    lines.AddTail(m.comment.empty()
                      ? m.text
                      : m.text + std::string(longest + 3 - m.text.size(), ' ') + m.comment);
}

bool AnsiC::WriteValueFileTypes(StringList& lines, bool directMemoryFiles) {
  if (typeInfo->cps.IsEmpty())
    return true;
  bool readOnly = false, writeable = false;
  for (const CKxt::CCp& cp : typeInfo->cps)
    (cp.readOnly.Get() ? readOnly : writeable) = true;
  const std::string source = GetDeviceSourceName();
  auto implementedLines = [&]() {
    lines.AddTail(" *");
    lines.AddTail(" *  The file is implemented in " + source + ", and the initializers of its");
    lines.AddTail(" *  members are shown there. Each member is one configuration property of");
    lines.AddTail(" *  the device, in the order in which the compiler compiled the properties.");
    lines.AddTail(" *  Network tools reach the file through the file directory below, by file");
    lines.AddTail(" *  transfer or through direct memory files, as the device supports.");
    lines.AddTail(" *  The application reads and writes the members directly.");
  };

  if (writeable) {
    hasWriteableFile = true;
    lines.AddTail("\n/*\n *  Type: VynWriteableValueFile\n");
    lines.AddTail(" *  The modifiable configuration parameter value file.");
    if (Verbose())
      implementedLines();
    lines.AddTail(" */\ntypedef VYN_STRUCT_BEGIN(VynWriteableValueFile)\n{");
    WriteValueFileMembers(lines, false, writeableInitializers);
    lines.AddTail("} VYN_STRUCT_END(VynWriteableValueFile);");
    lines.AddTail("\nextern volatile VynWriteableValueFile vynWriteableValueFile;\n");
  }
  if (readOnly) {
    hasReadOnlyFile = true;
    lines.AddTail("\n/*\n *  Type: VynReadOnlyValueFile\n");
    lines.AddTail(" *  The read-only configuration parameter value file");
    if (Verbose()) {
      implementedLines();
      lines.AddTail(" *  Set the macro VYN_READONLY_FILE_IS_WRITEABLE to one when the device has");
      lines.AddTail(" *  device-specific properties that network tools may modify: the file then");
      lines.AddTail(" *  lives in writeable memory.");
    }
    lines.AddTail(" */");
    lines.AddTail("#define VYN_READONLY_FILE_IS_WRITEABLE 0");
    lines.AddTail("typedef VYN_STRUCT_BEGIN(VynReadOnlyValueFile)\n{");
    WriteValueFileMembers(lines, true, readOnlyInitializers);
    lines.AddTail("} VYN_STRUCT_END(VynReadOnlyValueFile);");
    lines.AddTail("#if VYN_READONLY_FILE_IS_WRITEABLE");
    lines.AddTail("#   define VYN_READONLY_FILE_STORAGE_TYPE");
    lines.AddTail("#else");
    lines.AddTail("#   define VYN_READONLY_FILE_STORAGE_TYPE const");
    lines.AddTail("#endif /* VYN_READONLY_FILE_IS_WRITEABLE */");
    lines.AddTail(
        "extern VYN_READONLY_FILE_STORAGE_TYPE VynReadOnlyValueFile vynReadOnlyValueFile;\n");
  }
  if (directMemoryFiles)
    lines.AddTail(Template(tplFileDirectory, {{"$fdt$", "VynFileDirectory"},
                                              {"$fd$", "vynFileDirectory"},
                                              {"$sizeType$", "VynWord"},
                                              {"$ptrType$", "VynWord"},
                                              {"$fileDesc$", "VynDmfFileDescription"},
                                              {"$registrar$", "VYN_REGISTER_DMF_FILE("}}));
  else
    lines.AddTail(Template(tplFileDirectory, {{"$fdt$", "VynFileDirectory"},
                                              {"$fd$", "vynFileDirectory"},
                                              {"$sizeType$", "size_t"},
                                              {"$ptrType$", "void* const"},
                                              {"$fileDesc$", "VynFtpFileDescription"},
                                              {"$registrar$", "VYN_REGISTER_FTP_FILE(n,"}}));
  return true;
}

bool AnsiC::WriteValueFiles(StringList& lines) {
  if (typeInfo->cps.IsEmpty())
    return true;
  const std::string header = GetDeviceHeaderName();
  bool explained = false;
  if (hasWriteableFile) {
    lines.AddTail("\n/*");
    if (Verbose()) {
      lines.AddTail(
          Template(tplRwFileMessage, {{"$MainH$", header}, {"$Type$", "VynWriteableValueFile"}}));
      explained = true;
    }
    lines.AddTail(Template(tplRwFile));
    lines.AddTail("volatile VynWriteableValueFile vynWriteableValueFile" +
                  (writeableInitializers.empty() ? std::string(" = { 0 };")
                                                 : " = {" + writeableInitializers + "\n};"));
  }
  if (hasReadOnlyFile) {
    lines.AddTail("\n/*");
    if (Verbose()) {
      lines.AddTail(
          Template(tplRoFileMessage, {{"$Type$", "VynReadOnlyValueFile"}, {"$MainH$", header}}));
      if (!explained)
        lines.AddTail(
            Template(tplRwFileMessage, {{"$MainH$", header}, {"$Type$", "VynReadOnlyValueFile"}}));
    }
    lines.AddTail(Template(tplRoFile));
    lines.AddTail("VYN_READONLY_FILE_STORAGE_TYPE VynReadOnlyValueFile vynReadOnlyValueFile" +
                  (readOnlyInitializers.empty() ? std::string(" = { 0 };")
                                                : " = {" + readOnlyInitializers + "\n};"));
  }
  if (!hasWriteableFile && !hasReadOnlyFile)
    return true;
  if (!WriteTemplateFile(lines))
    return false;

  lines.AddTail("\n\n#ifndef VYN_FILEDIR_USER_DEFINED");
  lines.AddTail("/*\n * Variable: File Directory");
  if (Verbose())
    lines.AddTail(Template(tplFileDirMessage, {{"$file$", header}}));
  lines.AddTail(" */\n");
  lines.AddTail("const VynFileDirectory vynFileDirectory = \n{\n    VYN_FILE_DIRECTORY_VERSION,\n"
                "    VYN_FILE_COUNT,\n    {");
  if (UsesDirectMemoryFiles()) {
    // The files follow each other in the window as the window's layout table lists them:
    // directory, template file, then each value file that exists.
    const std::string afterTemplate =
        "VYN_DMF_WINDOW_START+sizeof(vynFileDirectory)+sizeof(vynTemplateFile)";
    lines.AddTail("        VYN_REGISTER_FILE(\"template\", sizeof(vynTemplateFile), "
                  "VynTemplateFileType, VYN_DMF_WINDOW_START+sizeof(vynFileDirectory)),");
    lines.AddTail(
        hasWriteableFile
            ? "        VYN_REGISTER_FILE(\"rwValues\", sizeof(vynWriteableValueFile), "
              "VynValueFileType, " +
                  afterTemplate + "),"
            : std::string("        VYN_REGISTER_FILE(\"rwValues\", 0, VynValueFileType, 0),"));
    lines.AddTail(
        hasReadOnlyFile
            ? "        VYN_REGISTER_FILE(\"roValues\", sizeof(vynReadOnlyValueFile), "
              "VynValueFileType, " +
                  afterTemplate + (hasWriteableFile ? "+sizeof(vynWriteableValueFile))" : ")")
            : std::string("        VYN_REGISTER_FILE(\"roValues\", 0, VynValueFileType, 0)"));
  } else {
    // Any method but direct memory files has the file-transfer form of the directory, so its
    // entries hold the files' places in host memory.
    lines.AddTail("        VYN_REGISTER_FILE(\"templateFile\", sizeof(vynTemplateFile), "
                  "VynTemplateFileType, (void *)vynTemplateFile),");
    lines.AddTail(hasWriteableFile
                      ? "        VYN_REGISTER_FILE(\"rwValues\", sizeof(vynWriteableValueFile), "
                        "VynValueFileType, (void *)&vynWriteableValueFile),"
                      : "        VYN_REGISTER_FILE(\"rwValues\", 0, VynValueFileType, 0),");
    lines.AddTail(hasReadOnlyFile
                      ? "        VYN_REGISTER_FILE(\"roValues\", sizeof(vynReadOnlyValueFile), "
                        "VynValueFileType, (void *)&vynReadOnlyValueFile)"
                      : "        VYN_REGISTER_FILE(\"roValues\", 0, VynValueFileType, 0)");
  }
  lines.AddTail("    }");
  lines.AddTail("};");
  lines.AddTail("#endif /* VYN_FILEDIR_USER_DEFINED */");
  return true;
}

bool AnsiC::WriteTemplateFile(StringList& lines) {
  const CXifFile::CFileRecord* record = nullptr;
  for (const CXifFile::CFileRecord& file : interfaceModel->fileRecords)
    if (file.type.Get() == kTemplateFileType) {
      record = &file;
      break;
    }
  if (!record) {
    console->error(kErrNoTemplateRecord, kStrNoTemplateRecord);
    return false;
  }
  lines.AddTail("\n/*\n *  CP template file\n */\nconst char vynTemplateFile[] = \\");
  std::string chunk;
  const int count = record->bytes.GetCount();
  for (int i = 0; i < count; ++i) {
    const char byte = static_cast<char>(record->bytes.GetAt(i));
    chunk += byte;
    if (byte != ';')
      continue;
    lines.AddTail(plat::Format(i + 1 == count ? "    \"%s\";" : "    \"%s\" \\",
                               CLiteralText(chunk, true).c_str()));
    chunk.clear();
  }
  if (!chunk.empty() || count == 0)
    lines.AddTail(plat::Format("\"%s\";", CLiteralText(chunk, true).c_str()));
  return true;
}

void AnsiC::WriteByteRows(StringList& lines, const uint8_t* bytes, int count, bool trailingComma) {
  std::string row;
  for (int i = 0; i < count; ++i) {
    if (i % kBytesPerRow == 0)
      row = "    ";
    const bool last = i + 1 == count;
    row += plat::Format(last && !trailingComma ? "0x%02X" : "0x%02X, ", bytes[i]);
    if (last || (i + 1) % kBytesPerRow == 0)
      lines.AddTail(row);
  }
}

bool AnsiC::WriteSiData(StringList& lines) {
  lines.AddTail("\n/*\n *  Self-identification data\n *  DO NOT EDIT\n */\n"
                "static const VynByte siData[] =\n{");
  std::vector<uint8_t> bytes;
  for (int value : typeInfo->siData)
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  WriteByteRows(lines, bytes.data(), static_cast<int>(bytes.size()), false);
  lines.AddTail("};");
  return true;
}

bool AnsiC::WriteAppInitData(StringList& lines) {
  uint8_t programId[8], parameters[16];
  GetProgramId(programId);
  GetCommParameters(parameters);
  lines.AddTail("\n/*\n *  Application initialization data\n *  DO NOT EDIT\n */\n"
                "static const VynByte appInitData[] =\n{");
  lines.AddTail("    /* 16-bit application signature: */");
  lines.AddTail("    VYN_APP_SIGNATURE/256u, VYN_APP_SIGNATURE%256u,");
  lines.AddTail("    /* program Id: */");
  WriteByteRows(lines, programId, 8, true);
  lines.AddTail("    /* communication parameters: */");
  WriteByteRows(lines, parameters, 16, true);
  lines.AddTail("    /* preferences */");
  lines.AddTail("    VYN_EXPLICIT_ADDRESSING | VYN_SERVICE_PIN_TIMER,");
  lines.AddTail("    /* number of static network variables: */");
  const uint8_t nvCount = static_cast<uint8_t>(typeInfo->nvs.GetCount() & 0xFF);
  WriteByteRows(lines, &nvCount, 1, true);
  lines.AddTail("    /* one configuration byte per network variable: */");
  std::vector<uint8_t> configuration;
  for (const CKxt::CNv& nv : typeInfo->nvs)
    configuration.push_back(static_cast<uint8_t>(
        (nv.priority.Get() ? 0x80 : 0) | (nv.output.Get() ? 0x40 : 0) |
        ((nv.service.Get() & 0x03) << 4) | (nv.authenticated.Get() ? 0x08 : 0)));
  WriteByteRows(lines, configuration.data(), static_cast<int>(configuration.size()), false);
  lines.AddTail("};");
  return true;
}
