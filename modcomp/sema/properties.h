// Configuration properties as the declarations write them: the property specifiers and their
// cp_info flags, the CP type from the type library, and the records of property lists (the
// name resolved, its index, its placement and initial value) and their attachment to an NV.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

/// CpSpec flags (cpFlags); the last five come from cp_info.
enum CpFlag : uint16_t {
  CP_CONFIG_PROP = 0x01, // "cp" or "config_prop"
  CP_FAMILY = 0x02,      // "cp_family"
  CP_DEVICE_SPECIFIC = 0x04,
  CP_MANUFACTURING_ONLY = 0x08,
  CP_OBJECT_DISABLED = 0x10,
  CP_OFFLINE = 0x20,
  CP_RESET_REQUIRED = 0x40,
  CP_INFO_FLAGS = 0x7C
};

/// CpSpec type flags (cpTypeFlags).
enum CpTypeFlag : uint16_t {
  CPT_LIBRARY = 0x01,          // the type is a type-library CP type
  CPT_NAMES_NV_TYPE = 0x02,    // it names an NV type (refTypeScope, refTypeIndex)
  CPT_INHERITING = 0x04,       // the value type comes from the owner
  CPT_OWN_INITIAL_VALUE = 0x08 // the declaration gave its own initial value
};

/// Placement of a property record as parsed; the placement pass gives 3 to 9.
enum CpPlacement : uint32_t { CP_PLAIN = 0, CP_STATIC = 1, CP_GLOBAL = 2 };

/// The CpSpec of a property specifier: selector 1 "cp"/"config_prop", 2 "cp_family", 3
/// "device_specific", 4 "manufacturing_only", 5 "object_disabled", 6 "offline", 7
/// "reset_required". The first of a compile fixes the layout of property arrays.
TypeNode* MakeCpSpec(uint32_t selector, const SourcePosition* position);
/// The cp_info flags of `further` (released) merged into `target` (warning 559 for a flag
/// given twice); with no target the further one is the result.
TypeNode* MergeCpInfo(TypeNode* target, TypeNode* further);
/// range_mod_string: the joined text of the literal (released) becomes the specifier's.
TypeNode* AttachRangeModString(TypeNode* spec, TreeNode* literal);
/// The CP type of a property or configuration NV from the type name among its specifiers
/// (error 477 when it is no type-library CP type; warning 478 with `warn` for a type that
/// neither names an NV type nor inherits).
void ApplyCpType(SymbolEntry* typeName, CpSpecNode* spec, bool warn,
                 const SourcePosition* position);

/// A record (kind 25) for the property named: a block's profile member implemented by one of
/// its NVs, else a property family or an NV (errors 402, 471).
TreeNode* MakePropertyRef(const SourcePosition* position, uint16_t nameId, const FbSpecNode* block);
/// The bracketed index of a record that names an NV array (errors 187, 345, 408); the
/// expression is released unless stored.
TreeNode* SetPropertyIndex(TreeNode* record, TreeNode* index);
/// The record as a property (kind 26) with its placement (error 403, warning 606).
TreeNode* MakePropertyInstance(const SourcePosition* position, TreeNode* record,
                               uint32_t placement);
/// The record's initial value and range text (the literal is released).
TreeNode* SetPropertyInit(TreeNode* record, TreeNode* initValue, TreeNode* rangeLiteral);
/// nv_properties after a declarator: the list is stored in it (errors 417, 418).
TreeNode* AttachNvProperties(TreeNode* declarator, TreeNode* list);
