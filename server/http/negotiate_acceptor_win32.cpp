#include "server/http/negotiate_acceptor.h"

// SECURITY_WIN32 picks the user-mode declarations of <security.h>.
#define SECURITY_WIN32
#include <windows.h>
#include <security.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

#include "server/http/account_principal.h"
#include "system/wide_text_win32.h"
#include "text/base64.h"

namespace tessary {
namespace {

// The largest token Windows makes under its default MaxTokenSize (48000 bytes since Windows 8 and
// Server 2012). Longer text is refused before it is decoded.
constexpr std::size_t kMaxTokenBytes = 48000;
constexpr std::size_t kMaxTokenText = (kMaxTokenBytes + 2) / 3 * 4;

wchar_t kPackage[] = L"Negotiate";  // SSPI takes the package's name as a non-const pointer

std::string fnStatusText(SECURITY_STATUS status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  return fnSystemErrorText(static_cast<unsigned long>(status)) + " (" + code + ")";
}

// The context of one acceptance, deleted however the acceptance ends.
class AcceptanceContext {
 public:
  AcceptanceContext() = default;
  ~AcceptanceContext() {
    if (made_) DeleteSecurityContext(&handle_);
  }
  AcceptanceContext(const AcceptanceContext&) = delete;
  AcceptanceContext& operator=(const AcceptanceContext&) = delete;

  CtxtHandle* handle() { return &handle_; }
  // AcceptSecurityContext makes the context with every success code (SEC_I_* included), none with
  // an error.
  void fnNoteStatus(SECURITY_STATUS status) { made_ = status >= 0; }

 private:
  CtxtHandle handle_{};
  bool made_ = false;
};

// A buffer SSPI allocated, given back when it goes.
struct ContextBuffer {
  void* bytes = nullptr;
  ~ContextBuffer() {
    if (bytes != nullptr) FreeContextBuffer(bytes);
  }
};

// Only Kerberos completes in one round trip; the check keeps it so whatever Negotiate may grow.
bool fniNegotiatedKerberos(CtxtHandle* context) {
  SecPkgContext_NegotiationInfoW info{};
  if (QueryContextAttributesW(context, SECPKG_ATTR_NEGOTIATION_INFO, &info) != SEC_E_OK) return false;
  const ContextBuffer owned{info.PackageInfo};
  return info.PackageInfo != nullptr && info.PackageInfo->Name != nullptr &&
         std::wstring_view(info.PackageInfo->Name) == L"Kerberos";
}

// The client's name: Kerberos' own ("ana@EXAMPLE.ORG") where SSPI gives it, else the account name
// ("EXAMPLE\ana"); see account_principal.h. nullopt with `why` set when neither can be had.
std::optional<std::string> fnClientPrincipal(CtxtHandle* context, std::string& why) {
  SecPkgContext_NativeNamesW native{};
  if (QueryContextAttributesW(context, SECPKG_ATTR_NATIVE_NAMES, &native) == SEC_E_OK) {
    const ContextBuffer client{native.sClientName};
    const ContextBuffer server{native.sServerName};
    if (native.sClientName != nullptr) {
      const std::string name = fnUtf8FromWide(native.sClientName);
      if (name.find('@') != std::string::npos) return fnPrincipalFromAccountName(name);
    }
  }
  SecPkgContext_NamesW names{};
  const SECURITY_STATUS status = QueryContextAttributesW(context, SECPKG_ATTR_NAMES, &names);
  if (status != SEC_E_OK) {
    why = "the ticket is valid but SSPI does not give the client's name: " + fnStatusText(status);
    return std::nullopt;
  }
  const ContextBuffer owned{names.sUserName};
  std::optional<std::string> principal =
      names.sUserName != nullptr ? fnPrincipalFromAccountName(fnUtf8FromWide(names.sUserName)) : std::nullopt;
  if (!principal) why = "the ticket is valid but names no user";
  return principal;
}

class SspiNegotiateAcceptor final : public NegotiateAcceptor {
 public:
  SspiNegotiateAcceptor() {
    PSecPkgInfoW package = nullptr;
    SECURITY_STATUS status = QuerySecurityPackageInfoW(kPackage, &package);
    if (status != SEC_E_OK) {
      throw std::runtime_error("The Negotiate security package is not available: " + fnStatusText(status));
    }
    reply_size_ = package->cbMaxToken;
    FreeContextBuffer(package);
    TimeStamp expiry{};
    status = AcquireCredentialsHandleW(nullptr, kPackage, SECPKG_CRED_INBOUND, nullptr, nullptr, nullptr, nullptr,
                                       &credentials_, &expiry);
    if (status != SEC_E_OK) {
      throw std::runtime_error("No credentials of the service's account to accept Kerberos tickets with: " +
                               fnStatusText(status));
    }
  }
  ~SspiNegotiateAcceptor() override { FreeCredentialsHandle(&credentials_); }
  SspiNegotiateAcceptor(const SspiNegotiateAcceptor&) = delete;
  SspiNegotiateAcceptor& operator=(const SspiNegotiateAcceptor&) = delete;

  NegotiateVerdict fnVerify(std::string_view token) override {
    NegotiateVerdict verdict;
    if (token.empty()) {
      verdict.reason = "the header holds no token";
      return verdict;
    }
    if (token.size() > kMaxTokenText) {
      verdict.reason = "the token is longer than " + std::to_string(kMaxTokenText) + " characters";
      return verdict;
    }
    std::optional<std::string> bytes = fnBase64Decode(token);
    if (!bytes) {
      verdict.reason = "the token is no base64";
      return verdict;
    }

    SecBuffer input{static_cast<unsigned long>(bytes->size()), SECBUFFER_TOKEN, bytes->data()};
    SecBufferDesc input_list{SECBUFFER_VERSION, 1, &input};
    // A buffer of our own for the reply: not every SSPI allocates one when asked to.
    std::vector<char> reply(reply_size_);
    SecBuffer output{static_cast<unsigned long>(reply.size()), SECBUFFER_TOKEN, reply.data()};
    SecBufferDesc output_list{SECBUFFER_VERSION, 1, &output};
    AcceptanceContext context;
    unsigned long attributes = 0;
    TimeStamp expiry{};
    // No ASC_REQ_* flags: the client asks for mutual authentication, and its reply comes whenever
    // it does. Expired tickets and replayed authenticators are refused by the package itself.
    const SECURITY_STATUS status = AcceptSecurityContext(&credentials_, nullptr, &input_list, 0, SECURITY_NATIVE_DREP,
                                                         context.handle(), &output_list, &attributes, &expiry);
    context.fnNoteStatus(status);
    if (status != SEC_E_OK) {
      // Every request stands alone: an exchange that needs a second leg (NTLM, or SPNEGO without a
      // Kerberos ticket offered first) is refused rather than kept between requests.
      verdict.reason = status >= 0 ? "the token needs another round trip (no Kerberos ticket offered first)"
                                   : "SSPI refused the token: " + fnStatusText(status);
      return verdict;
    }
    if (!fniNegotiatedKerberos(context.handle())) {
      verdict.reason = "the token is no Kerberos ticket";
      return verdict;
    }
    std::optional<std::string> principal = fnClientPrincipal(context.handle(), verdict.reason);
    if (!principal) return verdict;
    verdict.principal = std::move(*principal);
    verdict.reply_token = fnBase64Encode(std::string_view(reply.data(), output.cbBuffer));
    verdict.accepted = true;
    return verdict;
  }

 private:
  CredHandle credentials_{};
  unsigned long reply_size_ = 0;
};

}  // namespace

std::unique_ptr<NegotiateAcceptor> fnMakeNegotiateAcceptor(const std::string&) {
  return std::make_unique<SspiNegotiateAcceptor>();
}

}  // namespace tessary
