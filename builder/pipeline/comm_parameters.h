// The communication parameters of a Brevik build's transceiver, from the installation's
// calculator evalcore, which is loaded by name on first use and stays loaded.
#pragma once
#include <cstdint>
#include <string>

/// What the calculator is asked about.
struct CommParameterRequest {
  std::string transceiver;  // the standard transceiver's name
  double clockFactor = 1.0; // the minor clock divider: the preferences' clock factor
  int algorithm = 1;        // the micro server's clocking algorithm
  double commClock = 0;     // Hz: the clock rate's frequency, which holds its factor, times the
                            // multiplier's value
  int cpu = 0;              // the multiplier's CPU clock value
  int mac = 0;              // the multiplier's media-access clock value
  bool masterSlave = false; // master/slave media access
  bool attenuation = false;
};

/// Fills the sixteen bytes in the order of the calculator's calls, the first failing call
/// ending it; the transceiver's handle is always given back. 0 on success; otherwise the
/// calculator's error value, or -1 when the calculator or one of its entries cannot be found,
/// with the reason in `failure`.
int ComputeCommBytes(const CommParameterRequest& request, uint8_t bytes[16], std::string& failure);
