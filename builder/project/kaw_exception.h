// CKawException: the builders' exception, with its text from the builder library's own string
// table whichever program raises or catches it.
#pragma once
#include "builder/api.h"
#include "cmdengine/vyn_exception.h"

/// Codes of CKawException. Keep the values: they stand in the texts' tags.
enum kawErrorCode {
  kawNoError = 0,
  kawUninitialized = 4,      // an unset value was read, or a collection has no default
  kawOutOfRange = 5,         // a position outside a list or a table was asked for
  kawTypeNesting = 6,        // a type nests deeper than the model follows, or names itself
  kawXcvrDatabase = 12,      // the standard transceiver database cannot be read
  kawUnsupportedXcvr = 13,   // the micro server's transceiver is not a standard one
  kawXcvrIdNotFound = 14,    // no standard transceiver of that id
  kawXcvrNotFound = 15,      // no standard transceiver of that name
  kawXcvrMalformed = 16,     // a transceiver field cannot be read
  kawMergeTarget = 18,       // an interface merge into a file that is no BIF file
  kawCompilerFeature = 34,   // the compiler refused an option
  kawProgramId = 36,         // a program ID that cannot be decoded
  kawCommParameters = 37,    // communication parameters of the wrong length
  kawMalformedUnsigned = 63, // a project-file value that is no unsigned number
};

class BUILDER_API CKawException : public CVynException {
public:
  /// Origin BVK, the base's text "uninitialized" and code 0.
  CKawException();
  /// The message is string `stringId` of the builder's table formatted with the further
  /// arguments.
  CKawException(kawErrorCode code, unsigned stringId, ...);
  ~CKawException() override;
};
