// CDXVException: the exception of devdata's typed reads, with its text from devdata's own
// string table whichever program raises or catches it.
#pragma once
#include "cmdengine/vyn_exception.h"
#include "devdata/api.h"

class DEVDATA_API CDXVException : public CVynException {
public:
  CDXVException();
  explicit CDXVException(unsigned code);
  /// The message is string `stringId` formatted with the further arguments; the code is given.
  CDXVException(unsigned code, unsigned stringId, ...);
  /// As above with the code equal to the string id (the form devdata itself raises); its
  /// further arguments begin with a text, which keeps it apart from the code-only form.
  template <class... Rest>
  CDXVException(unsigned stringId, const char* first, Rest... rest) : CDXVException() {
    Build(stringId, stringId, first, rest...);
  }
  ~CDXVException() override;

protected:
  /// Formats string `stringId` of devdata's table with the arguments, whatever module is
  /// current, and stores it with the code.
  void Build(unsigned code, unsigned stringId, ...);

private:
  void BuildV(unsigned code, unsigned stringId, va_list args);
};
