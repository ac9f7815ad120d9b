// Types and declarators: the type nodes and the shared basic types of the compile.
#pragma once

struct TypeNode;

/// The shared basic type nodes made at the start of a compile.
struct TypeState {
  TypeNode* voidType;         // void
  TypeNode* directorFunction; // void (unsigned short, signed short): a director's type
};

/// Creates the basic type nodes and the director function type.
void CreateBasicTypes();
