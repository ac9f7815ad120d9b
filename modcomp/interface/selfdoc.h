// Self-documentation: the CP documentation references and their merging, the node and NV
// self-documentation strings.
#pragma once
#include <stdint.h>

struct CpRecordNode;
struct CpSpecNode;

/// The documentation reference of a record being listed, in layer memory; null for a
/// configuration NV, whose reference goes in front of the NV's own string.
char* BuildCpReference(CpRecordNode* record);
/// The flags character of a reference: 0x80 with the cp_info flags and the constant bit of the
/// storage word of the named NV or family.
uint8_t CpFlagsChar(const CpSpecNode* spec, uint16_t storage);
/// Joins the references of the listed family records that differ only in their index into runs
/// "a~b" or lists "a/b/c" with their count.
void MergeCpReferences();
