/*
 * Makes the first token of a GSS-API exchange for tests that speak HTTP themselves. The host
 * becomes a service name, one call to the library turns the cached ticket into a token, and the
 * result is returned in base64. Every GSS object is released before returning.
 */
#include "tests/negotiate_token.h"

#include <gssapi/gssapi.h>

#include <stdexcept>
#include <string_view>

#include "text/base64.h"

namespace tessary::test {

std::string fnNegotiateToken(const std::string& host) {
  OM_uint32 minor = 0;
  const std::string service = "HTTP@" + host;
  gss_buffer_desc service_text{service.size(), const_cast<char*>(service.data())};
  gss_name_t target = GSS_C_NO_NAME;
  if (GSS_ERROR(gss_import_name(&minor, &service_text, GSS_C_NT_HOSTBASED_SERVICE, &target))) {
    throw std::runtime_error("no name for " + service);
  }
  gss_OID_desc spnego{6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02")};
  gss_ctx_id_t context = GSS_C_NO_CONTEXT;
  gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
  // One step is enough: asking for mutual authentication can leave the context waiting for the
  // server's reply, but GSS_ERROR does not count that as a failure. The unfinished context is then
  // dropped.
  const OM_uint32 major = gss_init_sec_context(&minor, GSS_C_NO_CREDENTIAL, &context, target, &spnego,
                                               GSS_C_MUTUAL_FLAG, 0, GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER,
                                               nullptr, &output, nullptr, nullptr);
  gss_release_name(&minor, &target);
  if (GSS_ERROR(major)) {
    gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
    throw std::runtime_error("no token for " + service + " (minor status " + std::to_string(minor) + ")");
  }
  std::string token = fnBase64Encode(std::string_view(static_cast<const char*>(output.value), output.length));
  gss_release_buffer(&minor, &output);
  gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
  return token;
}

}  // namespace tessary::test
