// The calculator's entries, found in the library of that name, and the sequence of calls that
// gives a transceiver's sixteen communication-parameter bytes.
#include "builder/pipeline/comm_parameters.h"

#include "outside/evalcore/evalcore_library.h"

namespace {

/// The calculator, loaded once for the life of the process, as the builders that link it keep it.
const EvalcoreLibrary& Evalcore() {
  static const EvalcoreLibrary loaded(reinterpret_cast<const void*>(&Evalcore));
  return loaded;
}

} // namespace

int ComputeCommBytes(const CommParameterRequest& request, uint8_t bytes[16], std::string& failure) {
  const EvalcoreLibrary& ev = Evalcore();
  if (!ev.complete) {
    failure = ev.missing;
    return -1;
  }
  EvcHandle handle = nullptr;
  int error = ev.getByName(request.transceiver.c_str(), &handle);
  if (error == EVC_OK) {
    uint8_t b[16] = {};
    unsigned char code = 0;
    (error = ev.setDivider(handle, request.clockFactor)) ||
        (error = ev.commClock(handle, request.algorithm, request.commClock, &code)) ||
        (error = ev.commCnfg(handle, request.masterSlave, request.attenuation, &b[1])) ||
        (error = ev.rawData(handle, request.mac, &b[2])) ||
        (error = ev.prioritySlots(handle, &b[8])) ||
        (error = ev.gpData(handle, request.mac, &b[9]));
    ev.dispose(handle);
    if (error == EVC_OK) {
      // The CPU clock in bits 0 to 2, the communication clock's code above them; byte 7 is 0.
      b[0] = static_cast<uint8_t>((request.cpu & 7) | code << 3);
      for (int i = 0; i < 16; ++i)
        bytes[i] = b[i];
    }
  }
  if (error != EVC_OK)
    failure = ev.errorText(error);
  return error;
}
