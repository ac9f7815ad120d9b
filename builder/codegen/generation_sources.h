// What a generation takes from outside its inputs, each behind a source of its own so that a
// test can fix it: the banner's time, the application signature and the registry of the
// bit-field macro prefixes.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

/// The time a banner names as the file's creation.
class CBannerClock {
public:
  virtual ~CBannerClock();
  virtual std::time_t Now() const;
};

/// The application signature's numbers, from 0 to 0x7FFF each, drawn from the run-time
/// library's kind of pseudo-random generator; the builder seeds it when it is initialised for
/// a build.
class CSignatureSource {
public:
  /// The library's one generator, which every generator draws from unless given another; the
  /// builder seeds it with the current time on each Init, as the C library's generator was.
  static CSignatureSource& Library();

  /// Seeded from the current time.
  CSignatureSource();
  virtual ~CSignatureSource();
  virtual void Seed(unsigned seed);
  virtual unsigned Next();

private:
  uint32_t state;
};

/// The prefixes of the bit-field macros one generation has used, so that no two fields share
/// one.
class CBitfieldPrefixes {
public:
  virtual ~CBitfieldPrefixes();
  /// The field name upper-cased, without a leading "SNVT_", "UNVT_", "SCPT_" or "UCPT_" (else
  /// "VYN") and without points and underscores; a prefix already used gets "_" and the
  /// registry's counter in hexadecimal appended, the counter growing with every attempt.
  virtual std::string Make(const std::string& fieldName);
  /// Forgets every prefix and sets the counter back to 0.
  virtual void Reset();

private:
  std::vector<std::string> used;
  unsigned counter = 0;
};
