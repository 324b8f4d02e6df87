#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <gssapi/gssapi_krb5.h>
#include <krb5.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/http/negotiate_acceptor.h"
#include "text/base64.h"

namespace tessary {
namespace {

// The library's words for a GSS-API status: the major code's, then the mechanism's.
std::string fnStatusText(OM_uint32 major, OM_uint32 minor) {
  std::string text;
  const auto append = [&text](OM_uint32 code, int type) {
    OM_uint32 context = 0;
    do {
      OM_uint32 ignored = 0;
      gss_buffer_desc words = GSS_C_EMPTY_BUFFER;
      if (gss_display_status(&ignored, code, type, GSS_C_NO_OID, &context, &words) != GSS_S_COMPLETE) return;
      if (!text.empty()) text += ": ";
      text.append(static_cast<const char*>(words.value), words.length);
      gss_release_buffer(&ignored, &words);
    } while (context != 0);
  };
  append(major, GSS_C_GSS_CODE);
  if (minor != 0) append(minor, GSS_C_MECH_CODE);
  return text;
}

// Releases what one acceptance made, however it ends.
struct Acceptance {
  gss_ctx_id_t context = GSS_C_NO_CONTEXT;
  gss_name_t client = GSS_C_NO_NAME;
  gss_buffer_desc reply = GSS_C_EMPTY_BUFFER;
  ~Acceptance() {
    OM_uint32 ignored = 0;
    if (context != GSS_C_NO_CONTEXT) gss_delete_sec_context(&ignored, &context, GSS_C_NO_BUFFER);
    if (client != GSS_C_NO_NAME) gss_release_name(&ignored, &client);
    gss_release_buffer(&ignored, &reply);
  }
};

// Acquires the server's acceptor credential from `keytab` (empty: the library's default keytab).
gss_cred_id_t fnAcquireAcceptorCredential(const std::string& keytab) {
  OM_uint32 minor = 0;
  OM_uint32 major = 0;
  gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
  // No name: a ticket for any principal of the keytab is accepted. Replay detection stays on (the
  // library's replay cache); nothing here turns it off.
  if (keytab.empty()) {
    major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, GSS_C_NO_OID_SET, GSS_C_ACCEPT, &credential,
                             nullptr, nullptr);
  } else {
    const std::string store_value = "FILE:" + keytab;
    gss_key_value_element_desc element{"keytab", store_value.c_str()};
    const gss_key_value_set_desc store{1, &element};
    major = gss_acquire_cred_from(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, GSS_C_NO_OID_SET, GSS_C_ACCEPT, &store,
                                  &credential, nullptr, nullptr);
  }
  if (GSS_ERROR(major)) {
    throw std::runtime_error("No Kerberos credentials to accept tickets with (keytab " +
                             (keytab.empty() ? std::string("of the Kerberos library's default") : keytab) +
                             "): " + fnStatusText(major, minor));
  }
  return credential;
}

class GssNegotiateAcceptor final : public NegotiateAcceptor {
 public:
  explicit GssNegotiateAcceptor(const std::string& keytab) {
    if (!keytab.empty() && !std::ifstream(keytab)) {
      throw std::runtime_error("Cannot read the keytab " + keytab + ": " + std::strerror(errno));
    }
    // Every GSS-API call makes a Kerberos context of its own, and a context reads the Kerberos
    // settings file unless another context still holds them: this one does, for the acceptor's life
    // (the library still looks at the file's time at each context and rereads it when it changed).
    if (krb5_init_context(&settings_holder_) != 0) settings_holder_ = nullptr;
    // The library holds a credential's lock for the whole verification of a ticket: one credential
    // per core lets that many tickets be verified at once. All of them share the one replay cache,
    // which the library locks per entry.
    const unsigned count = std::max(2U, std::thread::hardware_concurrency());
    try {
      for (unsigned made = 0; made < count; ++made) idle_.push_back(fnAcquireAcceptorCredential(keytab));
    } catch (...) {
      Release();
      throw;
    }
  }

  ~GssNegotiateAcceptor() override { Release(); }

  NegotiateVerdict fnVerify(std::string_view token) override {
    NegotiateVerdict verdict;
    std::optional<std::string> bytes = fnBase64Decode(token);
    if (!bytes || bytes->empty()) {
      verdict.reason = "the token is no base64";
      return verdict;
    }
    gss_buffer_desc input{bytes->size(), bytes->data()};
    Acceptance acceptance;
    gss_OID mechanism = GSS_C_NO_OID;
    OM_uint32 minor = 0;
    OM_uint32 major = 0;
    {
      const Borrowed credential(*this);
      major = gss_accept_sec_context(&minor, &acceptance.context, credential.handle, &input,
                                     GSS_C_NO_CHANNEL_BINDINGS, &acceptance.client, &mechanism, &acceptance.reply,
                                     nullptr, nullptr, nullptr);
    }
    if (GSS_ERROR(major)) {
      verdict.reason = fnStatusText(major, minor);
      return verdict;
    }
    if (major != GSS_S_COMPLETE) {
      // Every request stands alone: an exchange that needs a second leg (SPNEGO without Kerberos
      // offered first) is refused rather than kept between requests.
      verdict.reason = "the token needs another round trip (no Kerberos ticket offered first)";
      return verdict;
    }
    if (mechanism == GSS_C_NO_OID || !gss_oid_equal(mechanism, gss_mech_krb5)) {
      verdict.reason = "the token is no Kerberos ticket";
      return verdict;
    }
    gss_buffer_desc name = GSS_C_EMPTY_BUFFER;
    if (GSS_ERROR(gss_display_name(&minor, acceptance.client, &name, nullptr))) {
      verdict.reason = "the client's name cannot be read";
      return verdict;
    }
    verdict.principal.assign(static_cast<const char*>(name.value), name.length);
    OM_uint32 ignored = 0;
    gss_release_buffer(&ignored, &name);
    verdict.reply_token = fnBase64Encode(
        std::string_view(static_cast<const char*>(acceptance.reply.value), acceptance.reply.length));
    verdict.accepted = true;
    return verdict;
  }

 private:
  // A credential taken from the idle ones for one verification, waiting while all are in use.
  struct Borrowed {
    explicit Borrowed(GssNegotiateAcceptor& acceptor) : owner(acceptor) {
      std::unique_lock lock(owner.mutex_);
      owner.returned_.wait(lock, [this] { return !owner.idle_.empty(); });
      handle = owner.idle_.back();
      owner.idle_.pop_back();
    }
    ~Borrowed() {
      {
        const std::lock_guard lock(owner.mutex_);
        owner.idle_.push_back(handle);
      }
      owner.returned_.notify_one();
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

    GssNegotiateAcceptor& owner;
    gss_cred_id_t handle = GSS_C_NO_CREDENTIAL;
  };

  // Only when no verification runs: at the end, or when the constructor fails.
  void Release() {
    OM_uint32 ignored = 0;
    for (gss_cred_id_t& credential : idle_) gss_release_cred(&ignored, &credential);
    idle_.clear();
    if (settings_holder_ != nullptr) krb5_free_context(settings_holder_);
    settings_holder_ = nullptr;
  }

  krb5_context settings_holder_ = nullptr;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<gss_cred_id_t> idle_;  // the credentials no verification is using
};

}  // namespace

std::unique_ptr<NegotiateAcceptor> fnMakeNegotiateAcceptor(const std::string& keytab) {
  return std::make_unique<GssNegotiateAcceptor>(keytab);
}

}  // namespace tessary
