// The pipeline's stages that the later phases fill, each defined in the file of its phase.
#pragma once

// io_objects.cpp
void ResetIoObjectState();
void CreateInitStatementList();
void FreeInitStatementList();
// builtins.cpp
void DeclareMessageObjectMembers();
// typelib.cpp
void CloseTypeLibraries();
void FreeTypeLibBuffer();
// deplist.cpp: the dependency listing (.dep) and the dependency file (.kxdep), chip modes
void* OpenDependencyRecording();
bool RecordSwitchNumber(int id, int value);
bool RecordSwitchText(int id, const char* text);
void OpenDependencyListing();
void WriteDependencyFileList();
void FinishDependencyListing();
void WriteDependencyFile();
// netobjects.cpp
void NvEventPass();
void BuildCpList();
// image_tables.cpp
void WriteCpValueFiles();
void WriteDirectorsAndImageTables();
// selfdoc.cpp
void BuildSelfDocStrings();
// codegen.cpp
void ComputeNodeResources();
// kxt_file.cpp
void OpenKxtFile();
void WriteKxtBody();
// interface_files.cpp
void OpenInterfaceFiles();
void WriteInterfaceBodies();
// asm_file.cpp
void MakeAsmLabel();
void OpenAsmFile();
void FinishAsmFile();
// emitter.cpp
void ResetLabelLists();
void FreeLabelLists();
// debug_file.cpp
void OpenDebugFile();
int ApplyDebugSwitch(int number, bool quiet);
void WriteDebugSymbols();
