#include "clients/ClientCertificateStore.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/FileNames.h"

namespace ov {

namespace {

struct TBioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct TX509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct TKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TPkcs12Free {
  void operator()(PKCS12* p12) const { PKCS12_free(p12); }
};
using TBio = std::unique_ptr<BIO, TBioFree>;
using TX509 = std::unique_ptr<X509, TX509Free>;
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;

TBio MemoryBio(const std::string& bytes) {
  return TBio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The subject as one line ("C = DE, O = Example, CN = Client").
std::string SubjectLine(X509* cert) {
  TBio out(BIO_new(BIO_s_mem()));
  if (!out) return std::string();
  X509_NAME_print_ex(out.get(), X509_get_subject_name(cert), 0, XN_FLAG_ONELINE);
  return BioText(out.get());
}

// The certificate and key of one file: PEM first, then PKCS#12 with an empty password.
bool ReadCertificateFile(const std::string& bytes, TX509& cert, TKey& key) {
  if (TBio bio = MemoryBio(bytes)) cert.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (cert) {
    // A key protected by a passphrase is not read: the store has no password.
    static char kNoPassphrase[] = "";
    if (TBio bio = MemoryBio(bytes)) {
      key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, kNoPassphrase));
    }
    return key != nullptr;
  }
  TBio bio = MemoryBio(bytes);
  if (!bio) return false;
  std::unique_ptr<PKCS12, TPkcs12Free> p12(d2i_PKCS12_bio(bio.get(), nullptr));
  if (!p12) return false;
  for (const char* password : {"", static_cast<const char*>(nullptr)}) {
    EVP_PKEY* parsedKey = nullptr;
    X509* parsedCert = nullptr;
    if (PKCS12_parse(p12.get(), password, &parsedKey, &parsedCert, nullptr) == 1) {
      key.reset(parsedKey);
      cert.reset(parsedCert);
      return cert != nullptr && key != nullptr;
    }
  }
  return false;
}

}  // namespace

bool FindCertificateInStore(const TString& rootFolder, const TString& store,
                            const TString& subject, TClientCertificate* found,
                            platform::FileSystem& fileSystem) {
  const TString base = SafeBaseName(store.View());
  if (base.IsEmpty() || subject.IsEmpty()) return false;
  const std::string folder =
      (std::filesystem::path(rootFolder.Str()) / "certs" / base.Str()).string();
  std::vector<std::string> names;
  std::vector<std::string> files;
  if (fileSystem.ListDirectory(folder, names)) return false;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    platform::FileInfo info;
    if (!fileSystem.GetInfo(path, info) && info.regular) files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  const std::string wanted = Lower(subject.View());
  for (const std::string& file : files) {
    std::vector<std::uint8_t> data;
    // An unreadable file is passed over like one that holds no certificate.
    (void)fileSystem.ReadFile(file, data);
    const std::string bytes(data.begin(), data.end());
    TX509 cert;
    TKey key;
    if (!ReadCertificateFile(bytes, cert, key)) continue;
    if (X509_check_private_key(cert.get(), key.get()) != 1) continue;
    if (Lower(SubjectLine(cert.get())).find(wanted) == std::string::npos) continue;
    if (found != nullptr) {
      TBio certOut(BIO_new(BIO_s_mem()));
      TBio keyOut(BIO_new(BIO_s_mem()));
      if (!certOut || !keyOut || PEM_write_bio_X509(certOut.get(), cert.get()) != 1 ||
          PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                   nullptr) != 1) {
        return false;
      }
      found->certificatePem = BioText(certOut.get());
      found->keyPem = BioText(keyOut.get());
    }
    return true;
  }
  return false;
}

}  // namespace ov
