// Initialisers of declarations: scalar values converted to their target, and the byte images of
// arrays, structures and unions with the relocation items of the addresses in them.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

/// Validates the initialiser of a variable or network variable in its slot and converts it in
/// place (errors 167, 168, 547 and those of the conversion); a refused initialiser is released
/// and the slot cleared.
void CheckInitializer(SymbolEntry* symbol, const SourcePosition* position, TreeNode** slot);
/// The initialiser (taken over) converted to the type, or null after an error: a scalar value,
/// a char array's string literal, or initialiser data (kind 51). An array without count gets
/// the count of its initialiser.
TreeNode* ConvertInitializer(TreeNode* initialiser, TypeNode* type, uint16_t storage);
/// One scalar value (taken over) for a basic, enumeration, pointer or bit-field target.
TreeNode* ConvertScalarInitializer(TreeNode* value, TypeNode* type);
/// The initialiser (taken over) of an array, structure or union as its image.
TreeNode* BuildInitializerBlob(TreeNode* initialiser, TypeNode* type, uint16_t storage);
/// Fills the image at the offset with one element of the type from the item chain (taken
/// over); returns the items it did not consume.
TreeNode* FillInitializerBlob(TreeNode* items, TypeNode* type, InitDataNode* image,
                              uint32_t offset);
/// The number of elements of the element type the item chain holds; -1 when it cannot be
/// consumed (error 49 for an array of count 0 inside).
int CountInitializerItems(const TreeNode* items, TypeNode* elementType);
