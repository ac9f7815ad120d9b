// Functional blocks as the declarations write them: the FbSpec and its parts, checked as they
// are parsed.
#include "modcomp/sema/fblocks.h"

#include "modcomp/sema/string_pool.h"
#include "modcomp/sema/symbols.h"
#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/state.h"

namespace {

constexpr uint16_t kMaxImplSpecific = 4095;

FbSpecNode* AsBlock(TypeNode* node) {
  return node && node->kind == NK_FB_SPEC ? static_cast<FbSpecNode*>(node) : nullptr;
}

/// The joined text of a literal; null for anything else.
char* LiteralText(TreeNode* literal, uint16_t* length) {
  *length = 0;
  if (!literal || literal->kind != NK_STRING)
    return nullptr;
  return JoinStringParts(static_cast<StringLiteralNode*>(literal), length);
}

bool IsExternalNameCharacter(unsigned char c) {
  return c >= 32 && c != 127 && c != '[' && c != ']' && c != ',' && c != ';';
}

/// An implementation-specific member number, read by its value class; 0 when the class gives
/// none.
uint16_t MemberNumber(const TreeNode* constant) {
  uint16_t value = ConstantValueOf(constant);
  switch (ClassOf(constant)) {
  case VC_ZERO_ONE:
  case VC_S8:
    return value < 128 ? value : 0;
  case VC_U8:
    return value & 0xFF;
  case VC_S16:
    return value & 0x8000 ? 0 : value;
  case VC_U16:
    return value;
  default:
    return 0;
  }
}

/// The element count of an array size; 0 after an error.
uint16_t BlockCount(TreeNode* size) {
  if (!RequireConstant(size))
    return 0;
  uint16_t value = ConstantValueOf(size);
  uint8_t c = ClassOf(size);
  bool negative =
      ((c == VC_S8 || c == VC_ZERO_ONE) && (value & 0x80)) || (c == VC_S16 && (value & 0x8000));
  if (value == 0 || negative) {
    ReportError(49, &size->position);
    return 0;
  }
  return c == VC_U8 ? static_cast<uint16_t>(value & 0xFF) : value;
}

/// The items of the list, taken out of it, in the block's chain.
TypeNode* AttachChain(TypeNode* node, TreeNode* FbSpecNode::*field, TreeNode* list) {
  FbSpecNode* block = AsBlock(node);
  TreeNode* chain = list && list->kind == NK_LIST ? TakeListItems(list) : list;
  if (!block) {
    FreeTree(&chain);
    return node;
  }
  FreeTree(&(block->*field));
  block->*field = chain;
  return node;
}

} // namespace

TypeNode* MakeFbDeclarator(const SourcePosition* position, uint16_t nameId, TreeNode* size) {
  auto* block = static_cast<FbSpecNode*>(NewTypeNode(NK_FB_SPEC, sizeof(FbSpecNode)));
  SetPosition(block, position);
  block->fbNameId = nameId;
  block->profileNameId = kNoName;
  if (size) {
    if (uint16_t count = BlockCount(size)) {
      block->arrayCount = count;
      block->fbFlags |= FB_ARRAY;
    }
    FreeTree(&size);
  }
  return block;
}

TypeNode* SetFbProfileName(TypeNode* node, uint16_t profileNameId) {
  if (FbSpecNode* block = AsBlock(node))
    block->profileNameId = profileNameId;
  return node;
}

TypeNode* AttachFbProperties(TypeNode* node, TreeNode* list) {
  return AttachChain(node, &FbSpecNode::propertyList, list);
}

TypeNode* AttachFbMembers(TypeNode* node, TreeNode* list) {
  return AttachChain(node, &FbSpecNode::memberBindings, list);
}

TypeNode* SetFbDirector(TypeNode* node, uint16_t nameId, const SourcePosition* position) {
  FbSpecNode* block = AsBlock(node);
  if (!block)
    return node;
  SymbolEntry* function = FindSymbolOfClass(nameId, SYM_FUNCTION);
  if (!function || !function->type || function->type->kind != NK_FUNCTION_TYPE) {
    ReportError(425, position);
  } else if (function->classWord & SYM_HIDDEN) {
    ReportMessageArgs(MSG_ERROR, 307, position, NameText(nameId));
  } else if (!TypesCompatible(function->type, gState.types.directorFunction, false)) {
    ReportError(424, position);
  } else {
    block->director = function;
    function->classWord |= SYM_REFERENCED;
  }
  return node;
}

TreeNode* MakeFbMember(TreeNode* reference, uint16_t memberNameId) {
  auto* binding = NewNodeT<FbMemberBindingNode>(NK_FB_MEMBER_BINDING);
  CopyPosition(binding, reference);
  binding->memberNameId = memberNameId;
  binding->nvRef = reference;
  return binding;
}

TreeNode* MakeFbImplSpecific(TreeNode* reference, TreeNode* number, uint16_t memberNameId) {
  auto* binding = static_cast<FbMemberBindingNode*>(MakeFbMember(reference, memberNameId));
  uint16_t value = 0;
  if (number && RequireConstant(number))
    value = MemberNumber(number);
  if (value < 1 || value > kMaxImplSpecific) {
    if (!number || IsIntConstant(number))
      ReportError(467, number ? &number->position : &binding->position);
  } else {
    binding->implSpecificNumber = value;
    ++gState.decls.implSpecificMembers;
  }
  FreeTree(&number);
  return binding;
}

TypeNode* SetExternalName(TypeNode* node, TreeNode* literal) {
  FbSpecNode* block = AsBlock(node);
  uint16_t length;
  char* text = LiteralText(literal, &length);
  if (text && block) {
    bool refused = length > kMaxExternalName || (text[0] >= '0' && text[0] <= '9');
    for (uint16_t i = 0; i < length && !refused; ++i)
      refused = !IsExternalNameCharacter(static_cast<unsigned char>(text[i]));
    if (refused) {
      ReportError(444, &literal->position);
      MemFreeT(&text);
    } else {
      if (block->externalName)
        MemFreeT(&block->externalName);
      block->externalName = text;
      text = nullptr;
    }
  }
  if (text)
    MemFreeT(&text);
  FreeTree(&literal);
  return node;
}

TypeNode* SetExternalResourceName(TypeNode* node, TreeNode* literal) {
  FbSpecNode* block = AsBlock(node);
  uint16_t length;
  char* text = LiteralText(literal, &length);
  uint8_t scope;
  uint32_t index;
  if (text && block && LookupLanguageString(text, length, &literal->position, &scope, &index)) {
    block->fbFlags |= FB_EXTERNAL_RESOURCE_NAME;
    block->resourceScope = scope;
    block->resourceIndex = index;
  }
  if (text)
    MemFreeT(&text);
  FreeTree(&literal);
  return node;
}

TypeNode* SetExternalResourceIndex(TypeNode* node, TreeNode* scope, TreeNode* index) {
  FbSpecNode* block = AsBlock(node);
  if (block && scope && index && RequireConstant(scope) && RequireConstant(index)) {
    uint16_t s = ConstantValueOf(scope);
    uint16_t i = ConstantValueOf(index);
    if (s < kResourceScopes) {
      block->fbFlags |= FB_EXTERNAL_RESOURCE_NAME;
      block->resourceScope = s;
      block->resourceIndex = i;
    }
    CheckLanguageString(s, i, &scope->position, &index->position);
  }
  FreeTree(&scope);
  FreeTree(&index);
  return node;
}
