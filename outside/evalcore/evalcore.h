// evalcore: the installation's calculator of a transceiver's communication parameters, from the
// standard transceiver document, the chip's clock and the clock multiplier. Plain C entries.
#pragma once

#define EVALCORE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/// One transceiver of the standard transceiver document, with the clock divider set for it.
typedef struct EvcTransceiver* EvcHandle;

// The error values; every call returns one, EVC_OK for success.
enum {
  EVC_OK = 0,
  EVC_BAD_ARGUMENT = 1,         // a null pointer, or an empty name
  EVC_BAD_HANDLE = 2,           // not a handle of GetTransceiverByName, or one disposed of
  EVC_NO_DOCUMENT = 3,          // the standard transceiver document cannot be loaded
  EVC_UNKNOWN_TRANSCEIVER = 4,  // the document has no transceiver of that name
  EVC_BAD_TRANSCEIVER_DATA = 5, // a value of the transceiver's record is missing or unusable
  EVC_BAD_DIVIDER = 6,          // not a clock divider of the chip, or one the transceiver lacks
  EVC_BAD_CLOCK = 7,            // not a communication or media-access clock of the chip
  EVC_BAD_ALGORITHM = 8,        // a clocking algorithm that the chip does not have
  EVC_OUT_OF_RANGE = 9,         // a figure does not fit its byte at this clock
  EVC_INTERNAL = 10             // out of memory, or an unexpected failure
};

/// Finds the transceiver by its exact name in the installation's standard transceiver document
/// (with the developer's additions) and hands out a handle to it, with the standard divider.
EVALCORE_API int GetTransceiverByName(const char* name, EvcHandle* handle);

/// Sets the minor clock divider of the chip's clock family: 1.0 for the standard clocks,
/// 1.31072 for those derived from 6.5536 MHz (which the transceiver must support).
EVALCORE_API int SetMinorClockDivider(EvcHandle handle, double divider);

/// The code of the communication clock for the server's clocking algorithm. clockHz is the
/// communication clock: the clock rate's frequency, which already holds the clock family's
/// factor, times the multiplier. The code fits five bits.
EVALCORE_API int GetEffectiveCommClock(EvcHandle handle, int algorithm, double clockHz,
                                       unsigned char* code);

/// The communication configuration byte, for master/slave media access and attenuation.
EVALCORE_API int GetCommCnfg(EvcHandle handle, int masterSlave, int attenuation,
                             unsigned char* config);

/// The five raw transceiver bytes at the media-access clock macClock (a clock id, 1 to 7).
EVALCORE_API int GetRawXcvrData(EvcHandle handle, int macClock, unsigned char data[5]);

/// The number of priority slots of the channel.
EVALCORE_API int GetPrioritySlots(EvcHandle handle, unsigned char* slots);

/// The seven general-purpose transceiver bytes at the media-access clock macClock.
EVALCORE_API int GetXcvrGpData(EvcHandle handle, int macClock, unsigned char data[7]);

/// Releases a handle; every handle that GetTransceiverByName gave out must be released.
EVALCORE_API int DisposeTransceiver(EvcHandle handle);

/// A one-line text for an error value, for the caller's message; never null.
EVALCORE_API const char* GetEvalErrorText(int error);

#ifdef __cplusplus
}
#endif
