#pragma once
// TNTADS2: the machine's domain facts, read once when the object is made, over one Directory.

#include <string>
#include <string_view>

#include "directory/directory.h"

namespace tessary {

class TNTADS2 {
 public:
  // The code Lasterror takes when the domain facts cannot be read.
  static constexpr int kInfoFailed = 999;

  // Reads the domain facts (GetInfo). Never fails because of the directory. `directory` must outlive
  // this object.
  explicit TNTADS2(Directory& directory);

  // (Re)reads the domain facts into Info. On success Lasterror is 0 and LasterrorS empty; on a failure
  // Lasterror is 999, LasterrorS the failure's text, the facts read before it keep their new values and
  // the others what they held. Never throws.
  void GetInfo();

  // "alpha.beta.gamma" -> "DC=alpha,DC=beta,DC=gamma"; a name without "." comes back unchanged.
  static std::string CorrectDomain(std::string_view domain);

  tInfo Info;
  int Lasterror = 0;
  std::string LasterrorS;

 private:
  Directory& directory_;
};

}  // namespace tessary
