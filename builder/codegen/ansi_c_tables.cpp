// The tables through which the framework finds the device's network variables and message
// tags: the index enumerations, the message-tag table and the network-variable table in its
// Brevik and its Tarvo form.
#include <cctype>

#include "builder/codegen/ansi_c.h"
#include "builder/codegen/c_text.h"
#include "builder/project/preferences.h"
#include "platform/strings.h"

namespace {

/// A name as an enumerator's tail: "~" written "__", the first character upper-cased.
std::string EnumeratorName(std::string name) {
  std::string out;
  for (char c : name)
    if (c == '~')
      out += "__";
    else
      out += c;
  // Only the first character changes, so "nviTemp~a" becomes "NviTemp__a". The cast to unsigned
  // char is needed because std::toupper has undefined behaviour for a negative char.
  if (!out.empty())
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

/// A flag of a network variable and the word a table writes for it. Keep each table in the
/// order of its words.
struct FlagWord {
  // A pointer to member, so one row can name a flag of whichever variable it is later applied to.
  // Only boolean attributes fit; the service, which has several values, is handled by the table
  // writer itself.
  CAttribute<bool> CKxt::CNv::*flag;
  const char* word;
};
constexpr FlagWord kBrevikFlags[] = {
    {&CKxt::CNv::output, "+VYN_NVDESC_OUTPUT_MASK"},
    {&CKxt::CNv::persistent, "+VYN_NVDESC_PERSISTENT_MASK"},
    {&CKxt::CNv::polled, "+VYN_NVDESC_POLLED_MASK"},
    {&CKxt::CNv::sync, "+VYN_NVDESC_SYNC_MASK"},
    {&CKxt::CNv::changeable, "+VYN_NVDESC_CHANGEABLE_MASK"},
};
/// The Tarvo words after the output, configuration and service words.
constexpr FlagWord kTarvoFlags[] = {
    {&CKxt::CNv::authenticated, "+VYN_NV_AUTHENTICATED"},
    {&CKxt::CNv::priority, "+VYN_NV_PRIORITY"},
    {&CKxt::CNv::changeable, "+VYN_NV_CHANGEABLE"},
    {&CKxt::CNv::sync, "+VYN_NV_SYNC"},
    {&CKxt::CNv::polled, "+VYN_NV_POLLED"},
    {&CKxt::CNv::configNv, "+VYN_NV_CONFIG_CLASS"},
};

// Each word carries its own leading "+", so the results can be appended to other words in any
// number; JoinFlags removes the first one at the end. The table size is deduced, so a row can be
// added to a table without a change here.
template <size_t N> std::string FlagWords(const CKxt::CNv& nv, const FlagWord (&table)[N]) {
  std::string words;
  for (const FlagWord& entry : table)
    if ((nv.*entry.flag).Get())
      words += entry.word;
  return words;
}

/// The flag words joined by "+"; `none` when there is no word.
std::string JoinFlags(const std::string& flags, const char* none) {
  // "+A+B" becomes "A+B". The replacement for an empty text must be a valid C expression, since it
  // fills a field of an initializer.
  return flags.empty() ? none : flags.substr(1);
}

// The size is left to the C compiler of the application as a sizeof expression on the host type.
// ColumnWidths counts the fixed characters of this text, so a change here needs a change there.
std::string SizeExpression(const CKxt::CNv& nv) {
  return "(VynByte)sizeof(" + AnsiC::GetHostTypeName(nv.typeName.Get()) + ")";
}

} // namespace

// Builds one row for each variable in model order, which both table writers rely on: a row's
// position is the variable's position. The rows point into the type information, so they hold only
// as long as its variable list is not changed.
std::vector<AnsiC::NvRow> AnsiC::NvRows() const {
  std::vector<NvRow> rows;
  const int count = typeInfo->nvs.GetCount();
  for (int i = 0; i < count; ++i) {
    const CKxt::CNv& nv = typeInfo->nvs.GetAt(i);
    unsigned elements = 0;
    // An array of separate items gets a row per element. The C reference counts from 0 and the
    // name from 1: for a base "nvoX" with two elements the rows are "nvoX[0]" with "nvoX_1", and
    // "nvoX[1]" with "nvoX_2".
    if (typeInfo->IsNvArray(i, elements)) {
      const std::string base = nv.GetBaseName();
      for (unsigned k = 0; k < elements; ++k)
        rows.push_back({&typeInfo->nvs.GetAt(i + static_cast<int>(k)),
                        base + "[" + std::to_string(k) + "]", base + "_" + std::to_string(k + 1)});
      // The loop adds one itself, so this lands on the first item after the array.
      i += static_cast<int>(elements) - 1;
    } else {
      // A lone name with "~" cannot stand in C as it is.
      const std::string& name = nv.name.Get();
      std::string reference;
      for (char c : name)
        if (c == '~')
          reference += "__";
        else
          reference += c;
      // The reference has to match the C name of the variable's definition, hence "__" for "~";
      // the name keeps the "~" as the model has it.
      rows.push_back({&nv, std::move(reference), name});
    }
  }
  return rows;
}

// Fills a column to exactly the given width, the separator included: "nviA" with width 6 and a
// comma becomes "nviA, ". The width must exceed the longest text by at least one, because a text
// that fills the column is cut to it and gets no separator. A width of zero or less gives an empty
// text.
std::string AnsiC::PadColumn(const std::string& text, int width, bool comma) {
  if (width <= 0)
    return "";
  const size_t w = static_cast<size_t>(width);
  if (text.size() >= w)
    return text.substr(0, w);
  std::string out = text;
  out += comma ? "," : " ";
  // The text is shorter than the column here, so with its separator it is at most as long as the
  // column and the subtraction cannot wrap.
  out.append(w - out.size(), ' ');
  return out;
}

/// One index enumeration: its head with the verbose comment, an enumerator per item and the
/// count.
static void WriteEnumeration(StringList& lines, const char* type, const std::string& comment,
                             const std::vector<std::pair<std::string, int>>& items,
                             const char* count) {
  lines.AddTail(plat::Format("\n/*\n *  Enumeration: %s", type));
  if (!comment.empty())
    lines.AddTail(comment);
  lines.AddTail(plat::Format(" */\ntypedef VYN_ENUM_BEGIN(%s)\n{", type));
  for (const auto& [name, index] : items) {
    std::string line = "    ";
    // The enumeration's type name is the prefix of each enumerator, so a variable and a message
    // tag of the same name do not collide in C.
    line += type;
    line += EnumeratorName(name);
    line += " = ";
    // The index comes from the model and is written out, so the enumerators do not depend on the
    // order of the items.
    line += std::to_string(index);
    line += ',';
    lines.AddTail(std::move(line));
  }
  // The count is the last enumerator and is written even without items. An empty list therefore
  // still gives a valid C enumeration, with a count of 0.
  lines.AddTail(plat::Format("    %s = %d", count, static_cast<int>(items.size())));
  lines.AddTail(plat::Format("} VYN_ENUM_END(%s);", type));
  lines.AddTail("");
}

// Writes both enumerations whether or not the device has such items, so code that uses the two
// counts compiles for every device.
bool AnsiC::WriteIndexEnums(StringList& lines) {
  std::vector<std::pair<std::string, int>> items;
  for (const CKxt::CNv& nv : typeInfo->nvs)
    items.emplace_back(nv.name.Get(), nv.index.Get());
  WriteEnumeration(lines, "VynNvIndex", Verbose() ? Template(tplNvIndexMessage) : "", items,
                   "VynNvCount");
  lines.AddTail(plat::Format("#define VYN_PERSISTENT_NVS  %u",
                             static_cast<unsigned>(typeInfo->GetStatistics()->persistentNvs)));
  // The list is shared by both enumerations; without this the variables would appear again among
  // the message tags and in their count.
  items.clear();
  for (const CKxt::CMt& mt : typeInfo->mts)
    items.emplace_back(mt.name.Get(), mt.index.Get());
  WriteEnumeration(lines, "VynMtIndex", Verbose() ? Template(tplMtIndexMessage) : "", items,
                   "VynMtCount");
  return true;
}

bool AnsiC::WriteMtTableType(StringList& lines) {
  lines.AddTail("\n/*\n *  Message Tag Table Type Definition");
  if (Verbose())
    lines.AddTail(" *  See the declaration of the MT table for more details (if any)");
  lines.AddTail(" */\ntypedef VynBool VynMtDescription;");
  return true;
}

// Without message tags no table is written, as standard C has no array with an empty initializer.
// The row type comes from WriteMtTableType, so its declaration must precede this table in the
// generated code.
bool AnsiC::WriteMtTable(StringList& lines) {
  const int count = typeInfo->mts.GetCount();
  if (count == 0)
    return true;
  lines.AddTail("\n/*\n * Constant: mtTable");
  if (Verbose())
    lines.AddTail(Template(tplMtTableMessage, {{"$MtTable$", "mtTable"}}));
  lines.AddTail(" */\nstatic const VynMtDescription mtTable[] =\n{");
  for (int i = 0; i < count; ++i) {
    // The entry is TRUE for a tag that cannot be bound, not for one that can.
    const bool explicitOnly = typeInfo->mts.GetAt(i).nonBindable.Get();
    lines.AddTail(plat::Format("    %s%c     /* %s */", explicitOnly ? "TRUE" : "FALSE",
                               i + 1 < count ? ',' : ' ',
                               explicitOnly ? "tag only allows for explicit addressing"
                                            : "tag allows for implicit addressing"));
  }
  lines.AddTail("}; /* end of MT table */");
  lines.AddTail("");
  return true;
}

// The type and table names given to the template must stay the same as those that
// WriteBrevikNvTable writes as literals.
bool AnsiC::WriteBrevikNvTableType(StringList& lines) {
  lines.AddTail(Template(tplNvTableType, {{"$TableType$", "VynNvDescription"},
                                          {"$Table$", "nvTable"},
                                          {"$VynDevC$", GetDeviceSourceName()}}));
  return true;
}

// The Tarvo row type wraps the stack's own definition, which is why each row of WriteTarvoNvTable
// has an inner pair of braces followed by one more attribute.
bool AnsiC::WriteTarvoNvTableType(StringList& lines) {
  lines.AddTail(Template(tplTarvoNvTableType, {{"$TableType$", "WzfNvDefinition"},
                                               {"$Table$", "nvTable"},
                                               {"$VynDevC$", GetDeviceSourceName()},
                                               {"$VynNvDesc$", "VynNvDefinition"}}));
  return true;
}

/// The widths of the variable and size columns of both network-variable tables.
static void ColumnWidths(CKxt& kxt, int& nameWidth, int& sizeWidth) {
  nameWidth = static_cast<int>(kxt.GetMaxNvNameLength(true)) + 1;
  size_t longestType = 0;
  for (const CKxt::CNv& nv : kxt.nvs)
    longestType = std::max(longestType, AnsiC::GetHostTypeName(nv.typeName.Get()).size());
  const int digits = kxt.GetMaxArrayDigits();
  sizeWidth = static_cast<int>(longestType) + (digits ? digits + 21 : 19);
}

bool AnsiC::WriteBrevikNvTable(StringList& lines) {
  if (typeInfo->nvs.IsEmpty())
    return true;
  lines.AddTail("\n/*\n *  Network Variable Table");
  if (Verbose())
    lines.AddTail(Template(tplNvTableMessage, {{"$NvTable$", "nvTable"}}));
  lines.AddTail(" */\n");
  // WriteTarvoNvTable defines the same macro without volatile, so one generated source can hold
  // only one of the two tables.
  lines.AddTail("#define NVPTR  volatile void* const    /* helper for following table */\n");
  lines.AddTail("static const VynNvDescription nvTable[] =");
  int nameWidth, sizeWidth;
  ColumnWidths(*typeInfo, nameWidth, sizeWidth);
  // The width is passed twice, as minimum width and as precision, so a heading is padded to its
  // column and cut when the column is narrower.
  lines.AddTail(plat::Format("{ /*          %-*.*s %-*.*s  flags */", nameWidth, nameWidth, "name",
                             sizeWidth, sizeWidth, "declared size"));
  const std::vector<NvRow> rows = NvRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const CKxt::CNv& nv = *rows[i].nv;
    const std::string flags = FlagWords(nv, kBrevikFlags);
    // The words form a sum of masks, for example "VYN_NVDESC_OUTPUT_MASK+VYN_NVDESC_SYNC_MASK",
    // and a variable without flags gets 0. PadColumn supplies the commas after the first two
    // fields; the comma after the row is left out on the last one.
    lines.AddTail(plat::Format("   { (NVPTR)&%s %s   %s }%s",
                               PadColumn(rows[i].reference, nameWidth, true).c_str(),
                               PadColumn(SizeExpression(nv), sizeWidth, true).c_str(),
                               JoinFlags(flags, "0").c_str(), i + 1 < rows.size() ? "," : ""));
  }
  lines.AddTail("}; /* end of Nv table */");
  return true;
}

// Writes the abbreviations first and then one row per variable. The rows use these macros by name,
// so a macro and the code that emits its name have to be changed together.
bool AnsiC::WriteTarvoNvTable(StringList& lines) {
  lines.AddTail("/*");
  lines.AddTail(" * Constant: nvTable");
  lines.AddTail(" * Network variables' definitions.");
  if (Verbose()) {
    lines.AddTail(" *");
    lines.AddTail(" * The stack learns the device's static network variables from this table:");
    lines.AddTail(" * VynInit registers one row after the other, in the order of the network");
    lines.AddTail(" * variable indices. Each row holds the stack's definition of the variable");
    lines.AddTail(" * and the attributes that the stack does not keep itself. The rows of");
    lines.AddTail(" * persistent network variables also tell the non-volatile data callbacks");
    lines.AddTail(" * which values to store and restore, and how many bytes each of them");
    lines.AddTail(" * takes in the persistent application segment.");
    lines.AddTail(" *");
    lines.AddTail(" * The rows use the abbreviations defined below; they are defined for this");
    lines.AddTail(" * table only, and should not be used elsewhere. The flags are those of the");
    lines.AddTail(" * network variable definition, VYN_NV_..., in TarvoApi.h.");
  }
  lines.AddTail(" */");
  lines.AddTail(
      "#define VERSION      VYN_NV_DEFINITION_CURRENT_VERSION           /* abbreviaion for "
      "TARVO NV definition format version   */");
  // The sum has no parentheses, which does no harm as long as the rows only add flags to it.
  lines.AddTail("#define UNRESTRICTED VYN_NV_SERVICE_CONFIG+VYN_NV_PRIORITY_CONFIG+VYN_NV_AUTH_"
                "CONFIG    /* abbreviation, common flags   */");
  lines.AddTail("#define DEFAULT      VYN_NV_ACKD+UNRESTRICTED                    /* abbreviation "
                "for common network variable attributes */");
  // Expands to two values, so this single word fills both the maximum and the mean rate field of a
  // row.
  lines.AddTail("#define RATE_UNKNOWN 0,0                                         /* abbreviation "
                "for undefined max and mean NV rates    */");
  lines.AddTail("#define NVPTR        void* const                                 /* abbreviation "
                "for value pointer type cast            */");
  lines.AddTail("");
  if (typeInfo->GetStatistics()->nvCount == 0) {
    // C has no table without rows; VynInit and the callbacks register and store nothing then.
    lines.AddTail("/* The device has no static network variables, and so no table of them. */");
    lines.AddTail("");
    return true;
  }
  lines.AddTail("static const WzfNvDefinition nvTable[] = {");
  int nameWidth, sizeWidth;
  ColumnWidths(*typeInfo, nameWidth, sizeWidth);
  const std::vector<NvRow> rows = NvRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const CKxt::CNv& nv = *rows[i].nv;
    const std::string typeName = nv.typeName.Get();
    // A built-in type has no record, and a record whose line ended before its scope has no
    // scope: neither has an index among the standard types.
    int typeIndex = 0;
    const CKxt::TypeRecord* type = typeInfo->LookUpType(typeName);
    if (type && !type->elements.IsEmpty()) {
      // The first element stands for the type as a whole. Only scope 0 yields an index; a type of
      // another scope keeps 0.
      const CKxt::TypeElement& top = type->elements.GetAt(0);
      if (top.scope.IsSet(false) && top.scope.Get() == 0)
        typeIndex = top.typeIndex.Get();
      // A configuration variable with a type of its own takes the index of the standard type its
      // property type refers to, or 0 if there is none. This replaces the index found above. An
      // inheriting one keeps the index of the type it has taken on.
      if (nv.configNv.Get() && !nv.inheriting.Get())
        typeIndex = top.refSnvtIndex.IsSet(false) ? top.refSnvtIndex.Get() : 0;
    }
    // A property type's index does not count for a variable that is not a configuration property,
    // so it is reset by the name's prefix.
    if (!nv.configNv.Get() && (typeName.starts_with("SCPT") || typeName.starts_with("UCPT")))
      typeIndex = 0;

    std::string flags;
    if (nv.output.Get())
      flags += "+VYN_NV_IS_OUTPUT";
    const int service = nv.service.Get();
    // Acknowledged service is the stack's default, whose flag is 0, so it is named only as
    // part of DEFAULT.
    const char* serviceWord = service == CKxt::serviceRepeated         ? "+VYN_NV_UNACKD_RPT"
                              : service == CKxt::serviceUnacknowledged ? "+VYN_NV_UNACKD"
                                                                       : "";
    const bool serviceCfg = nv.serviceConfigurable.Get();
    const bool priorityCfg = nv.priorityConfigurable.Get();
    const bool authCfg = nv.authConfigurable.Get();
    // DEFAULT already contains the acknowledged service and the three configurable flags, and
    // UNRESTRICTED only the latter. A repeated service therefore gives
    // "+UNRESTRICTED+VYN_NV_UNACKD_RPT". If one of the three is missing, neither abbreviation fits
    // and the flags are named singly.
    if (serviceCfg && priorityCfg && authCfg) {
      flags += service == CKxt::serviceAcknowledged ? "+DEFAULT"
                                                    : std::string("+UNRESTRICTED") + serviceWord;
    } else {
      if (serviceCfg)
        flags += "+VYN_NV_SERVICE_CONFIG";
      if (priorityCfg)
        flags += "+VYN_NV_PRIORITY_CONFIG";
      if (authCfg)
        flags += "+VYN_NV_AUTH_CONFIG";
      flags += serviceWord;
    }
    // Comes after the service words to keep the order of the row: an acknowledged, fully
    // configurable output with priority reads "VYN_NV_IS_OUTPUT+DEFAULT+VYN_NV_PRIORITY".
    flags += FlagWords(nv, kTarvoFlags);

    const std::string selfDoc = DecodeInterfaceText(nv.selfDoc.Get());
    // NULL stands without quotes, so a variable without documentation has no string at all rather
    // than an empty one.
    const std::string sd = selfDoc.empty() ? "NULL" : "\"" + CLiteralText(selfDoc) + "\"";
    const int maxRate = nv.maxRate.Get(), meanRate = nv.meanRate.Get();
    const std::string rate = "VYN_NV_RATE_UNKNOWN";
    // A rate of 0 counts as unknown. Each branch must yield exactly two fields: a maximum of 10
    // without a mean gives "10, VYN_NV_RATE_UNKNOWN".
    const std::string rates = maxRate && meanRate
                                  ? std::to_string(maxRate) + ", " + std::to_string(meanRate)
                              : maxRate  ? std::to_string(maxRate) + ", " + rate
                              : meanRate ? rate + ", " + std::to_string(meanRate)
                                         : std::string("RATE_UNKNOWN");
    // The row in appends: the formatter cost more than all else of the table.
    const std::string index = std::to_string(typeIndex);
    std::string line;
    // A starting capacity to spare reallocations, not a limit; long documentation makes the line
    // grow.
    line.reserve(256);
    line += "    {{VERSION, (NVPTR)&";
    line += PadColumn(rows[i].reference, nameWidth, true);
    line += PadColumn(SizeExpression(nv), sizeWidth, true);
    // The test keeps the unsigned subtraction from wrapping for an index of more than three
    // digits, which is written in full.
    line.append(index.size() < 3 ? 3 - index.size() : 0, ' ') += index; // "%3d"
    line += ", 0, ";
    line += JoinFlags(flags, "VYN_NV_NONE");
    line += ", \"";
    // The name with the element number from 1 goes into the string, while the pointer above uses
    // the C reference.
    line += CLiteralText(rows[i].name);
    line += "\", ";
    line += sd;
    line += ", ";
    line += rates;
    // A configuration variable counts as persistent even when its own persistent flag is not set.
    const bool persistent = nv.configNv.Get() || nv.persistent.Get();
    line += persistent ? "}, WZF_NVDESC_PERSISTENT_MASK}" : "}, VYN_NV_NONE}";
    if (i + 1 < rows.size())
      line += ',';
    lines.AddTail(std::move(line));
  }
  lines.AddTail("};");
  lines.AddTail("");
  return true;
}
