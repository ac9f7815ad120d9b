// The passes over the network-object tables after the parse: the when-task records, the event
// pass with the address-table size, and the CP list with its checks of shared properties.
#pragma once
#include <stdint.h>

#include <memory>
#include <vector>

#include "modcomp/codegen.h"

struct CpRecordNode;
struct CpSpecNode;
struct FbSpecNode;
struct SymbolEntry;
struct TreeNode;

/// The NV indexes a CP record marks: one flag per NV index and the number of marks.
struct CpNvMarks {
  uint16_t count;
  int32_t flags[kMaxNvIndex];
};

/// Records a when task (chip modes): its clauses (chained) go to their special-event slot or
/// to the priority or plain list; returns the task's special-event code.
uint8_t GenerateWhenTask(TreeNode* clauses, TreeNode* task);
/// The event pass; ends with SizeAddressTable.
void BuildEventTable();
/// Settles the address-table entry count.
void SizeAddressTable();
/// Builds the CP list and its documentation references, then CheckInheritingCps.
void BuildCpList();
/// The index of the next family after `after` with the same CP type scope and index that has
/// not been through the pass, or families.size().
size_t FindFamilyWithSameType(const std::vector<CpSpecNode*>& families, size_t after,
                              const std::vector<bool>& done);
void MarkCpNvs(const CpRecordNode* record, CpNvMarks* marks);
/// Errors 548-551 for the listed records that join NVs of differing types or type properties.
void CheckInheritingCps();
void ReportInheritingCpConflict(const CpRecordNode* record, const CpNvMarks* marks,
                                bool typeInheriting, bool nvType);
bool SameNvType(uint16_t a, uint16_t b);
bool SameTypeCp254(uint16_t a, uint16_t b);
bool SameTypeCp255(uint16_t a, uint16_t b);
