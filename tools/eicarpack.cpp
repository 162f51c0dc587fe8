// eicarpack: writes eicar.com, the anti-virus test file the mail round-trip agent attaches,
// enciphered with the installation's data-file key (datafile_key of init.cfg) like every data
// file the program reads. The build runs it with the shipped init.cfg; after a change of the
// key it is run again with the changed init.cfg.
//
// The standard 68-byte test text is kept here only with each byte XOR-ed with kMask, so that
// no virus scanner takes the source tree or the tool for the test file itself.
//
// usage: eicarpack <init.cfg> <eicar.com>
#include <array>
#include <cstdint>
#include <exception>
#include <iostream>

#include "foundation/TException.h"
#include "foundation/TFile.h"
#include "foundation/TFileKey.h"
#include "foundation/TKeyValueFile.h"

namespace {

constexpr uint8_t kMask = 0x5A;
constexpr std::array<uint8_t, 68> kMasked = {
    0x02, 0x6f, 0x15, 0x7b, 0x0a, 0x7f, 0x1a, 0x1b, 0x0a, 0x01, 0x6e, 0x06,
    0x0a, 0x00, 0x02, 0x6f, 0x6e, 0x72, 0x0a, 0x04, 0x73, 0x6d, 0x19, 0x19,
    0x73, 0x6d, 0x27, 0x7e, 0x1f, 0x13, 0x19, 0x1b, 0x08, 0x77, 0x09, 0x0e,
    0x1b, 0x14, 0x1e, 0x1b, 0x08, 0x1e, 0x77, 0x1b, 0x14, 0x0e, 0x13, 0x0c,
    0x13, 0x08, 0x0f, 0x09, 0x77, 0x0e, 0x1f, 0x09, 0x0e, 0x77, 0x1c, 0x13,
    0x16, 0x1f, 0x7b, 0x7e, 0x12, 0x71, 0x12, 0x70,
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: eicarpack <init.cfg> <eicar.com>\n";
    return 2;
  }
  ov::TKeyValueFile config;
  ov::TFileKey key;
  // A missing init.cfg means the built-in key, as for the program itself.
  if (config.Load(argv[1]) && !ov::TFileKey::FromConfig(config, &key)) {
    std::cerr << "eicarpack: " << argv[1] << ": malformed " << ov::TFileKey::kSettingName << "\n";
    return 1;
  }
  std::array<uint8_t, kMasked.size()> bytes{};
  for (size_t i = 0; i < kMasked.size(); ++i) bytes[i] = kMasked[i] ^ kMask;
  try {
    ov::TFile file(key);
    file.Open(argv[2], "w+b");
    file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Close();
  } catch (const std::exception& error) {
    std::cerr << "eicarpack: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
