// The pipeline's stages that the later phases fill, each defined in the file of its phase.
#pragma once

// sema/io_objects.cpp
void ResetIoObjectState();
void CreateInitStatementList();
void FreeInitStatementList();
// sema/typelib.cpp
/// Closes every type-library file; a failed close is message 388, once.
void CloseTypeLibraries();
/// Closes them without a message, on the abort path.
void DiscardTypeLibraries();
/// Unloads the type-catalogue library, when the compiler itself is unloaded.
void UnloadTypeCatalog();
/// Frees the buffer of the language strings.
void FreeTypeLibBuffer();
// interface/deplist.cpp: the dependency listing (.dep) and the dependency file (.kxdep), chip modes
void* OpenDependencyRecording();
bool RecordSwitchNumber(int id, int value);
bool RecordSwitchText(int id, const char* text);
void CloseDependencyRecording();
void OpenDepListing();
void WriteDepListing();
void CloseDepListing();
void WriteDepFile();
// interface/netobjects.cpp
void NvEventPass();
void BuildCpList();
// chip/image_tables.cpp
void WriteCpValueFiles();
void WriteDirectorsAndImageTables();
// interface/selfdoc.cpp
void BuildSelfDocStrings();
// codegen.cpp
void ComputeNodeResources();
// interface/kxt_file.cpp
void OpenKxtFile();
void WriteKxtBody();
// interface/interface_files.cpp
void OpenInterfaceFiles();
void WriteInterfaceBodies();
// chip/asm_file.cpp
void MakeAsmLabel();
void OpenAsmFile();
void FinishAsmFile();
// chip/emitter.cpp
void ResetLabelLists();
void FreeLabelLists();
// chip/debug_file.cpp
void OpenDebugFile();
int ApplyDebugSwitch(int number, bool quiet);
void WriteDebugSymbols();
