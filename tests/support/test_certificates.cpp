/*
 * Builds X.509 certificates in memory with OpenSSL for tests: a self-signed P-256 authority, and
 * server certificates that it signs. Each certificate goes through the same three steps: a fresh
 * key from make_key, the common fields from start_certificate, and the issuer, extensions and
 * SHA-256 signature from finish_certificate. Any failing OpenSSL call ends its step with a message
 * naming that step. write_certificate_file turns the authority's certificate into a PEM file for
 * clients to trust.
 */
#include "support/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <utility>

namespace orvane::testing_support {
namespace {

// Offsets from the moment of creation: notBefore is moved back 3600 s and notAfter forward 86400
// s.
constexpr long kValidBeforeNowSeconds = 60L * 60;
constexpr long kValidAfterNowSeconds = 24L * 60 * 60;

struct KeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// Messages read like "test certificates: signing failed".
std::unexpected<Error> failed(std::string_view step) {
  return fail("test certificates: " + std::string(step) + " failed");
}

// Uses OpenSSL's name-based key API for an EC key on the P-256 curve. The context's deleter frees
// it on every path, and the key passes to KeyPtr only on success.
Result<KeyPtr> make_key() {
  std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> context(
      EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_group_name(context.get(), "P-256") != 1 ||
      EVP_PKEY_generate(context.get(), &key) != 1) {
    return failed("key generation");
  }
  return KeyPtr(key);
}

// A certificate with a random serial, the validity window, `key` and the
// common name; issuer, extensions and signature are added by the caller.
Result<CertificatePtr> start_certificate(EVP_PKEY* key, std::string_view common_name) {
  CertificatePtr certificate(X509_new());
  std::uint64_t serial = 0;
  // 64 random bits feed the serial number.
  if (!certificate || RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) != 1) {
    return failed("certificate creation");
  }
  const std::string name(common_name);
  X509_NAME* subject = X509_get_subject_name(certificate.get());
  // Shifting right by one keeps the serial below 2^63. For the common name, length -1 takes the
  // length from the terminating zero, and location -1 with set 0 appends it as a new entry.
  if (X509_set_version(certificate.get(), X509_VERSION_3) != 1 ||
      ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate.get()), serial >> 1) != 1 ||
      X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kValidBeforeNowSeconds) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValidAfterNowSeconds) == nullptr ||
      X509_set_pubkey(certificate.get(), key) != 1 ||
      X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1,
                                 0) != 1) {
    return failed("certificate fields");
  }
  return certificate;
}

struct Extension {
  int nid;
  std::string value;
};

// Adds the extensions in order (the key identifiers need the subject's key
// and the issuer's), then signs with the issuer's key.
Status finish_certificate(X509* certificate, X509* issuer, EVP_PKEY* issuer_key,
                          std::initializer_list<Extension> extensions) {
  // For the self-signed authority, issuer and certificate are the same object, so it copies its
  // own subject.
  if (X509_set_issuer_name(certificate, X509_get_subject_name(issuer)) != 1) {
    return failed("issuer name");
  }
  X509V3_CTX context;
  // The context names both issuer and subject. "hash" reads the subject's public key, and
  // "keyid:always" reads the issuer's subject key identifier. In the self-signed case that
  // identifier must already be on the certificate, so both callers list the subject key identifier
  // before the authority key identifier.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  for (const Extension& wanted : extensions) {
    X509_EXTENSION* extension =
        X509V3_EXT_conf_nid(nullptr, &context, wanted.nid, wanted.value.c_str());
    const bool added = extension != nullptr && X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores its own copy, so the extension made here is freed whether or not adding
    // succeeded.
    X509_EXTENSION_free(extension);
    if (!added) return failed("extension " + wanted.value);
  }
  // X509_sign returns the signature's size, and 0 on failure.
  if (X509_sign(certificate, issuer_key, EVP_sha256()) == 0) return failed("signing");
  return {};
}

}  // namespace

Result<TestCertificateAuthority> TestCertificateAuthority::create(std::string_view common_name) {
  Result<KeyPtr> key = make_key();
  if (!key) return fail(key.error());
  Result<CertificatePtr> certificate = start_certificate(key->get(), common_name);
  if (!certificate) return fail(certificate.error());
  // Self-signed: the certificate is its own issuer and its own key signs it. CA:TRUE and
  // keyCertSign let it sign the server certificates.
  Status finished = finish_certificate(
      certificate->get(), certificate->get(), key->get(),
      {{NID_basic_constraints, "critical,CA:TRUE"},
       {NID_key_usage, "critical,keyCertSign,cRLSign"},
       {NID_subject_key_identifier, "hash"},
       {NID_authority_key_identifier, "keyid:always"}});
  if (!finished) return fail(finished.error());
  return TestCertificateAuthority(std::move(*key), std::move(*certificate));
}

Result<ServerCredentials> TestCertificateAuthority::issue_server_certificate(
    std::string_view host) const {
  Result<KeyPtr> key = make_key();
  if (!key) return fail(key.error());
  Result<CertificatePtr> certificate = start_certificate(key->get(), host);
  if (!certificate) return fail(certificate.error());
  // Signed with the authority's key under the authority's name. The host is both the common name
  // and the one DNS subject alternative name.
  Status finished = finish_certificate(
      certificate->get(), certificate_.get(), key_.get(),
      {{NID_basic_constraints, "critical,CA:FALSE"},
       {NID_key_usage, "critical,digitalSignature"},
       {NID_ext_key_usage, "serverAuth"},
       {NID_subject_alt_name, "DNS:" + std::string(host)},
       {NID_subject_key_identifier, "hash"},
       {NID_authority_key_identifier, "keyid:always"}});
  if (!finished) return fail(finished.error());
  return ServerCredentials{std::move(*certificate), std::move(*key)};
}

Status TestCertificateAuthority::write_certificate_file(const std::filesystem::path& path) const {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), certificate_.get()) != 1) {
    return failed("PEM encoding");
  }
  // BIO_ctrl_pending gives the number of buffered PEM bytes, so one read drains them all; a short
  // read counts as failure.
  std::string pem(BIO_ctrl_pending(bio.get()), '\0');
  if (BIO_read(bio.get(), pem.data(), static_cast<int>(pem.size())) != static_cast<int>(pem.size())) {
    return failed("PEM encoding");
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << pem;
  // Closing before the check lets a failed flush show in the stream state.
  file.close();
  if (!file) return failed("writing " + path.string());
  return {};
}

}  // namespace orvane::testing_support
