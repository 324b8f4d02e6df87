#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <gssapi/gssapi_krb5.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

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

class GssNegotiateAcceptor final : public NegotiateAcceptor {
 public:
  explicit GssNegotiateAcceptor(const std::string& keytab) {
    OM_uint32 minor = 0;
    OM_uint32 major = 0;
    // No name: a ticket for any principal of the keytab is accepted. Replay detection stays on (the
    // library's replay cache); nothing here turns it off.
    if (keytab.empty()) {
      major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, GSS_C_NO_OID_SET, GSS_C_ACCEPT, &credential_,
                               nullptr, nullptr);
    } else {
      if (!std::ifstream(keytab)) {
        throw std::runtime_error("Cannot read the keytab " + keytab + ": " + std::strerror(errno));
      }
      const std::string store_value = "FILE:" + keytab;
      gss_key_value_element_desc element{"keytab", store_value.c_str()};
      const gss_key_value_set_desc store{1, &element};
      major = gss_acquire_cred_from(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, GSS_C_NO_OID_SET, GSS_C_ACCEPT, &store,
                                    &credential_, nullptr, nullptr);
    }
    if (GSS_ERROR(major)) {
      throw std::runtime_error("No Kerberos credentials to accept tickets with (keytab " +
                               (keytab.empty() ? std::string("of the Kerberos library's default") : keytab) +
                               "): " + fnStatusText(major, minor));
    }
  }

  ~GssNegotiateAcceptor() override {
    OM_uint32 ignored = 0;
    gss_release_cred(&ignored, &credential_);
  }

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
    const OM_uint32 major =
        gss_accept_sec_context(&minor, &acceptance.context, credential_, &input, GSS_C_NO_CHANNEL_BINDINGS,
                               &acceptance.client, &mechanism, &acceptance.reply, nullptr, nullptr, nullptr);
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
  gss_cred_id_t credential_ = GSS_C_NO_CREDENTIAL;
};

}  // namespace

std::unique_ptr<NegotiateAcceptor> fnMakeNegotiateAcceptor(const std::string& keytab) {
  return std::make_unique<GssNegotiateAcceptor>(keytab);
}

}  // namespace tessary
