// The declarator step of a declaration: each declarator declared by the class its type selects,
// with the rules of typedefs, functions and variables; function definitions and the stack
// effect of a call; the state the declaration passes share.
#pragma once
#include <stdint.h>

#include "modcomp/sema/property_lists.h"
#include "modcomp/sema/tree.h"

/// The chip back end's services that declarations call. The back end installs them when its
/// outputs open; the interface modes have none, and a declaration then only records.
struct DeclarationHooks {
  /// Places a variable or a parameter; takes over the initialiser (the pointer is cleared).
  void (*allocateStorage)(const SourcePosition* position, SymbolEntry* symbol,
                          TreeNode** initialiser, uint16_t memory);
  /// The import line of an extern declaration without storage of its own.
  void (*importSymbol)(const SourcePosition* position, SymbolEntry* symbol);
};

/// State of the declaration passes for one compile.
struct DeclarationState {
  DeclarationHooks hooks;
  PropertyState properties;     // the families, the device list and the CP indexes
  bool cpLayoutFixed;           // a property specifier has fixed the layout of property arrays
  bool cpLayoutOptimized;       // and it is the optimized one (optimization 3 or more before)
  uint16_t implSpecificMembers; // implementation-specific members of the blocks
  FbSpecNode* openBlock;        // the block whose fb_properties list is being read
};

/// Declares the declarator (taken over) with the declaration's specifiers (not taken over): a
/// typedef, a function, a variable, or a network variable, property family, message tag or
/// timer by the innermost type.
void DeclareDeclarator(ResolvedDeclaratorNode* declaration, TreeNode* declarator);

/// The net stack change of a call of a function of this type, as an 8-bit two's-complement
/// value: the return size minus the parameter sizes; computed once and kept in the type.
uint8_t GetCallStackEffect(TypeNode* functionType);
