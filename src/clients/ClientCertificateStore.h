// The certificate store of the HTTP client: the folder "certs/<store>" of the program's root
// folder, holding PEM files with a certificate and its key, or PKCS#12 files without a
// password. Read with OpenSSL's libcrypto on each call (nothing cached); thread-safe.
#pragma once

#include <string>

#include "foundation/TString.h"
#include "platform/FileSystem.h"

namespace ov {

struct TClientCertificate {
  std::string certificatePem;
  std::string keyPem;
};

// The first certificate (files in name order) whose subject contains `subject`, ignoring
// case, with its key, both as PEM; false when the store or such a certificate is missing.
// The store name is reduced to its base name, so it cannot name a folder elsewhere.
bool FindCertificateInStore(const TString& rootFolder, const TString& store,
                            const TString& subject, TClientCertificate* found,
                            platform::FileSystem& fileSystem = platform::FileSystem::Real());

}  // namespace ov
