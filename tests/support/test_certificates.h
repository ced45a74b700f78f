// Certificates made while the tests run: a throw-away certificate authority
// and server certificates signed by it. No key is ever written to the
// repository; every run makes its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "base/result.h"

namespace orvane::testing_support {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertificatePtr = std::unique_ptr<X509, CertificateFree>;

// What a TLS server presents: its certificate and the matching private key.
struct ServerCredentials {
  CertificatePtr certificate;
  KeyPtr key;
};

class TestCertificateAuthority {
 public:
  // A self-signed authority on a new P-256 key, valid from an hour ago for a
  // day.
  static Result<TestCertificateAuthority> create(std::string_view common_name);

  TestCertificateAuthority(TestCertificateAuthority&&) noexcept = default;
  TestCertificateAuthority& operator=(TestCertificateAuthority&&) noexcept = default;
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  // A server certificate whose only subject name is the DNS name `host`.
  Result<ServerCredentials> issue_server_certificate(std::string_view host) const;

  // The authority's certificate as a PEM file that clients can trust.
  Status write_certificate_file(const std::filesystem::path& path) const;

 private:
  TestCertificateAuthority(KeyPtr key, CertificatePtr certificate)
      : key_(std::move(key)), certificate_(std::move(certificate)) {}

  KeyPtr key_;
  CertificatePtr certificate_;
};

}  // namespace orvane::testing_support
