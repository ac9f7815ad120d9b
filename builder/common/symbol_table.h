// CSymbolTable: a micro server's symbol file (a hexadecimal value, white space, the symbol's
// name on each line), read once per file and searched by symbol name. The wizard links it from
// gen_brevik.
#pragma once
#include <string>

#include "builder/api.h"
#include "builder/common/counted_list.h"

class BUILDER_API CSymbolTable {
public:
  CSymbolTable();
  /// Reads the file; call Read or GetValue to learn whether that worked.
  explicit CSymbolTable(const char* file);
  CSymbolTable(const CSymbolTable& other);
  CSymbolTable& operator=(const CSymbolTable& other);
  virtual ~CSymbolTable();

  /// Reads the file's symbol lines; a file already read is not read again. False when it
  /// cannot be opened, and the table is then empty.
  bool Read(const char* file);
  /// The value of the line whose name is exactly the symbol; false when there is none or its
  /// value is no hexadecimal number, and value is then unchanged.
  bool GetValue(const char* symbol, unsigned& value) const;
  /// Read, then GetValue.
  bool GetValue(const char* file, const char* symbol, unsigned& value);

private:
  StringList lines; // the non-comment lines, without their leading white space
  std::string file; // the file these lines were read from; "" when none was read
};
