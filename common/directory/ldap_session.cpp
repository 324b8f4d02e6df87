/*
 * Opens one bound LDAP connection and runs requests on it through libldap. The constructor sets
 * the options and installs the socket guard, then StartTLS or the bind connects under the guard's
 * watchdog; if either is refused, ELdapUnreachable is thrown. Later failures go through Fail,
 * which marks the session before throwing ELdapOperationFailed. Search walks a subtree page by
 * page and passes entries to a callback, while Lookup sends a batch of requests before it reads an
 * answer. Both use Decode, whose copies outlive the library's messages.
 */
#include "directory/ldap_session.h"

#include <fcntl.h>
#include <ldap.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "ldap_socket_guard.h"
#include "sigpipe_guard.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

// These deleters tie the library's allocations to scopes, so that they are also released when Fail
// or a callback throws.
struct MessageFree {
  void operator()(LDAPMessage* message) const { ldap_msgfree(message); }
};
using Message = std::unique_ptr<LDAPMessage, MessageFree>;

struct ControlFree {
  void operator()(LDAPControl* control) const { ldap_control_free(control); }
};
using Control = std::unique_ptr<LDAPControl, ControlFree>;

struct ControlsFree {
  void operator()(LDAPControl** controls) const { ldap_controls_free(controls); }
};
using Controls = std::unique_ptr<LDAPControl*, ControlsFree>;

using Clock = std::chrono::steady_clock;

timeval Seconds(int seconds) { return timeval{seconds, 0}; }

// What is left until `deadline`, none when it has passed.
timeval TimeLeft(Clock::time_point deadline) {
  // With 2.5 s left this gives {2, 500000}. A passed deadline gives zero rather than a negative
  // time, so ldap_result still picks up an answer that has already arrived.
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
  if (left <= 0) return timeval{0, 0};
  return timeval{static_cast<time_t>(left / 1'000'000), static_cast<suseconds_t>(left % 1'000'000)};
}

// How errors name a lookup: the read of one entry, or a search.
std::string NameOf(const LdapLookup& lookup) {
  return (lookup.filter.empty() ? "LDAP read of " : "LDAP search in ") + lookup.base;
}

// The library's text for `code`, with the server's diagnostic when it sent one.
std::string Describe(LDAP* ld, int code, const char* diagnostic = nullptr) {
  std::string text = ldap_err2string(code);
  char* session_diagnostic = nullptr;
  // A diagnostic passed in by the caller wins, since it belongs to the very answer being reported;
  // otherwise the one stored in the handle is used. The handle's copy is allocated by the library
  // and must be freed here.
  if (!diagnostic && ld && ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &session_diagnostic) == LDAP_SUCCESS) {
    diagnostic = session_diagnostic;
  }
  if (diagnostic && *diagnostic) text += std::string(" (") + diagnostic + ")";
  ldap_memfree(session_diagnostic);
  return text;
}

// `value` is untyped: it must point to what the option expects, such as an int or a timeval, or be
// the string itself for a file name.
void SetOption(LDAP* ld, int option, const void* value, const char* what) {
  const int code = ldap_set_option(ld, option, value);
  if (code != LDAP_OPT_SUCCESS) throw EDirectoryError(std::string("LDAP option ") + what + ": " + Describe(ld, code));
}

// The bind password: the whole file less its line ends. The file must be readable by its owner only.
std::string ReadPasswordFile(const std::string& path) {
  if (path.empty()) throw EDirectoryError("A bind DN is set but no password file");
  // Closes the descriptor on every way out, including the throws below.
  struct File {
    int fd;
    ~File() {
      if (fd >= 0) ::close(fd);
    }
  } file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  const int fd = file.fd;
  if (fd < 0) throw EDirectoryError("The password file " + path + " cannot be read");
  // Checked on the opened file itself, so that the file cannot be swapped in between.
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw EDirectoryError("The password file " + path + " cannot be read");
  // Any group or other permission bit is refused: mode 0600 or 0400 passes, 0640 does not.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    throw EDirectoryError("The password file " + path + " may be read by others; allow its owner only");
  }
  std::string password;
  char buffer[256];
  // A read may return less than the buffer holds, so reading goes on until it returns 0, the end
  // of the file.
  for (ssize_t count; (count = ::read(fd, buffer, sizeof(buffer))) != 0;) {
    if (count < 0) throw EDirectoryError("The password file " + path + " cannot be read");
    password.append(buffer, static_cast<std::size_t>(count));
  }
  // explicit_bzero is used because a plain memset of a buffer that is not read again may be
  // optimised away.
  explicit_bzero(buffer, sizeof(buffer));
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  return password;
}

// GSSAPI needs no answers from a person; the credentials come from the keytab or the ticket cache.
int NoInteraction(LDAP*, unsigned, void*, void*) { return LDAP_SUCCESS; }

// The library wants a null-terminated array of char pointers. They point into `attributes`, which
// must therefore stay alive and unchanged while the list is in use.
std::vector<char*> AttributeList(const std::vector<std::string>& attributes) {
  std::vector<char*> list;
  for (const auto& attribute : attributes) list.push_back(const_cast<char*>(attribute.c_str()));
  list.push_back(nullptr);
  return list;
}

}  // namespace

// Attribute names compare without regard to case, and the first match wins. A missing attribute
// gives a shared empty list, so callers need no null check; otherwise the reference leads into
// this entry.
const std::vector<std::string>& LdapEntry::Values(std::string_view name) const {
  static const std::vector<std::string> kNone;
  for (const auto& [attribute, values] : attributes) {
    if (fnEqualsIgnoreAsciiCase(attribute, name)) return values;
  }
  return kNone;
}

LdapSession::LdapSession(const LdapSettings& settings)
    : settings_(settings), guard_(std::make_unique<LdapSocketGuard>(settings.operation_timeout_seconds)) {
  // Writing to a connection the peer has closed raises SIGPIPE, whose default action ends the
  // process, so this is held through the whole opening.
  const SigpipeGuard no_sigpipe;
  // This only parses the address and creates the handle; nothing is connected yet, so the options
  // below still take effect for the first connection.
  const int code = ldap_initialize(&ld_, settings_.uri.c_str());
  if (code != LDAP_SUCCESS) throw EDirectoryError("LDAP address " + settings_.uri + ": " + Describe(nullptr, code));
  try {
    const int version = LDAP_VERSION3;
    const timeval network_timeout = Seconds(settings_.network_timeout_seconds);
    const timeval operation_timeout = Seconds(settings_.operation_timeout_seconds);
    SetOption(ld_, LDAP_OPT_PROTOCOL_VERSION, &version, "protocol version");
    // With referrals off, the library hands a referral back as a result instead of following it;
    // Lookup relies on this to treat a referred read as absent.
    SetOption(ld_, LDAP_OPT_REFERRALS, LDAP_OPT_OFF, "referrals");
    SetOption(ld_, LDAP_OPT_NETWORK_TIMEOUT, &network_timeout, "network time-out");
    SetOption(ld_, LDAP_OPT_TIMEOUT, &operation_timeout, "time-out");
    if (!settings_.ca_file.empty()) {
      const int new_context = 0;
      SetOption(ld_, LDAP_OPT_X_TLS_CACERTFILE, settings_.ca_file.c_str(), "CA file");
      // The new context must come after the CA file: it is built from the TLS options set so far.
      // The value 0 asks for a client context.
      SetOption(ld_, LDAP_OPT_X_TLS_NEWCTX, &new_context, "TLS context");
    }
    // The callbacks must be in place before the first request, as they are told of a socket only
    // when it is connected.
    guard_->Install(ld_);
    // The library connects at the first request: StartTLS or the bind.
    guard_->Arm(settings_.network_timeout_seconds + settings_.operation_timeout_seconds);
    if (settings_.start_tls) {
      const int tls = ldap_start_tls_s(ld_, nullptr, nullptr);
      if (tls != LDAP_SUCCESS) throw ELdapUnreachable("LDAP StartTLS with " + settings_.uri + ": " + OpeningFailure(tls));
    }
    Bind();
    guard_->Disarm();
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the watchdog is
    // stopped and the handle released here.
    guard_->Disarm();
    ldap_unbind_ext_s(ld_, nullptr, nullptr);
    throw;
  }
}

// guard_ is a member and is destroyed only after this body, so its closing callback can still run
// during the unbind.
LdapSession::~LdapSession() {
  const SigpipeGuard no_sigpipe;
  ldap_unbind_ext_s(ld_, nullptr, nullptr);
}

bool LdapSession::LooksOpen() const {
  int fd = -1;
  // A handle that has no socket counts as closed.
  if (ldap_get_option(ld_, LDAP_OPT_DESC, &fd) != LDAP_OPT_SUCCESS || fd < 0) return false;
  // Data alone (a notice of disconnection, TLS housekeeping) is no proof of a closed connection; if it
  // was one, the next request finds out.
  pollfd watched{fd, POLLRDHUP, 0};
  // The zero time-out makes this an instant check. Only a result of 0 passes: a hang-up or socket
  // error, which poll reports unasked, and a failure of poll itself all count as closed.
  return ::poll(&watched, 1, 0) == 0;
}

int LdapSession::LastCode() const {
  // LDAP_OTHER stays as the answer if the handle does not yield its code.
  int code = LDAP_OTHER;
  ldap_get_option(ld_, LDAP_OPT_RESULT_CODE, &code);
  return code;
}

LdapEntry LdapSession::Decode(LDAPMessage* entry, std::size_t expected_attributes) {
  // One pass over the entry's attributes as the server sent them (only those asked for); the names and
  // values are read in place and copied once.
  LdapEntry result;
  result.attributes.reserve(expected_attributes);
  BerElement* ber = nullptr;
  berval dn{0, nullptr};
  int code = ldap_get_dn_ber(ld_, entry, &ber, &dn);
  // The 0 frees only the reader and not the buffer beneath it, which belongs to the message.
  std::unique_ptr<BerElement, void (*)(BerElement*)> reader(ber, [](BerElement* element) { ber_free(element, 0); });
  if (code != LDAP_SUCCESS) Fail(code, "LDAP answer: " + Describe(ld_, code));
  result.dn.assign(dn.bv_val, dn.bv_len);
  for (;;) {
    berval name{0, nullptr};
    BerVarray values = nullptr;
    code = ldap_get_attribute_ber(ld_, entry, ber, &name, &values);
    // The array is one allocation whose values point into the message, so the array alone is freed
    // and not the values.
    std::unique_ptr<berval, void (*)(berval*)> value_list(values, [](berval* list) { ber_memfree(list); });
    if (code != LDAP_SUCCESS) Fail(code, "LDAP answer for " + result.dn + ": " + Describe(ld_, code));
    // Success with a null name marks the end of the attributes.
    if (!name.bv_val) break;
    std::size_t count = 0;
    while (values && values[count].bv_val) ++count;
    auto& texts = result.attributes.emplace_back(std::string(name.bv_val, name.bv_len), std::vector<std::string>()).second;
    texts.reserve(count);
    // Values are copied by length and not as C strings, so a binary one such as a SID keeps its
    // zero bytes.
    for (std::size_t i = 0; i < count; ++i) texts.emplace_back(values[i].bv_val, values[i].bv_len);
  }
  return result;
}

// Records the state before throwing, because the session's holder looks at it afterwards: the pool
// decides whether to keep the session, and WithConnection whether to repeat the work. Only
// LDAP_SERVER_DOWN counts as lost; a time-out or a server's refusal does not lead to a repeat.
void LdapSession::Fail(int code, const std::string& what) {
  usable_ = false;
  lost_ = code == LDAP_SERVER_DOWN;
  throw ELdapOperationFailed(what);
}

void LdapSession::Bind() {
  int code = LDAP_SUCCESS;
  if (settings_.bind == LdapSettings::Bind::Gssapi) {
    code = ldap_sasl_interactive_bind_s(ld_, nullptr, "GSSAPI", nullptr, nullptr, LDAP_SASL_QUIET, NoInteraction,
                                        nullptr);
  } else {
    // Without a bind DN both name and password are empty, which is an anonymous simple bind. The
    // file is read at each bind, so a changed password takes effect with the next session.
    std::string password = settings_.bind_dn.empty() ? std::string() : ReadPasswordFile(settings_.password_file);
    berval credentials{static_cast<ber_len_t>(password.size()), password.data()};
    code = ldap_sasl_bind_s(ld_, settings_.bind_dn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr,
                            nullptr);
    // Wiped before the result is looked at, so that the throw below cannot skip it.
    explicit_bzero(password.data(), password.size());
  }
  if (code != LDAP_SUCCESS) throw ELdapUnreachable("LDAP bind to " + settings_.uri + ": " + OpeningFailure(code));
}

// When the watchdog has cut the socket, the library reports only a broken connection, so the
// elapsed limit is put in front. With time-outs of 5 and 10 the text starts "no answer within 15
// s", the same sum that Arm was given.
std::string LdapSession::OpeningFailure(int code) const {
  const std::string reason = Describe(ld_, code);
  if (!guard_->Expired()) return reason;
  const int seconds = settings_.network_timeout_seconds + settings_.operation_timeout_seconds;
  return "no answer within " + std::to_string(seconds) + " s (" + reason + ")";
}

// Calls `visit` as each page arrives, so entries of earlier pages have already been delivered when
// a later page fails. With a page size of 500 and 1200 matches, a server that fills its pages is
// asked three times. The operation time-out applies to each page and not to the whole search.
void LdapSession::Search(const std::string& base, const std::string& filter,
                         const std::vector<std::string>& attributes,
                         const std::function<void(const LdapEntry&)>& visit) {
  const SigpipeGuard no_sigpipe;
  auto attribute_list = AttributeList(attributes);
  timeval timeout = Seconds(settings_.operation_timeout_seconds);
  berval cookie{0, nullptr};
  do {
    LDAPControl* raw_page = nullptr;
    // An empty cookie asks for the first page. The 0 makes the control non-critical: a server
    // without paging may ignore it and answer in one piece, after which the cookie stays empty and
    // the loop ends.
    int code = ldap_create_page_control(ld_, settings_.page_size, &cookie, 0, &raw_page);
    // The control holds its own encoded copy of the cookie. Clearing the variable keeps the freed
    // pointer from being used again when the answer brings no new cookie.
    ber_memfree(cookie.bv_val);
    cookie = berval{0, nullptr};
    if (code != LDAP_SUCCESS) Fail(code, "LDAP paged search: " + Describe(ld_, code));
    Control page(raw_page);
    LDAPControl* request_controls[] = {page.get(), nullptr};

    LDAPMessage* raw_result = nullptr;
    code = ldap_search_ext_s(ld_, base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), attribute_list.data(), 0,
                             request_controls, nullptr, &timeout, LDAP_NO_LIMIT, &raw_result);
    Message result(raw_result);
    // A failure that comes with a message is not reported here: its entries are visited first, and
    // the parsing below then finds the server's code and diagnostic.
    if (code != LDAP_SUCCESS && !result) Fail(code, "LDAP search in " + base + ": " + Describe(ld_, code));
    for (LDAPMessage* entry = ldap_first_entry(ld_, result.get()); entry; entry = ldap_next_entry(ld_, entry)) {
      try {
        visit(Decode(entry, attributes.size()));
      } catch (...) {
        usable_ = false;  // the rest of the pages stays unasked on the server's side
        throw;
      }
    }

    int result_code = LDAP_SUCCESS;
    char* diagnostic = nullptr;
    LDAPControl** raw_response_controls = nullptr;
    // The final 0 leaves the message with `result`, which frees it.
    code = ldap_parse_result(ld_, result.get(), &result_code, nullptr, &diagnostic, nullptr, &raw_response_controls,
                             0);
    Controls response_controls(raw_response_controls);
    std::unique_ptr<char, decltype(&ldap_memfree)> diagnostic_text(diagnostic, ldap_memfree);
    if (code != LDAP_SUCCESS) Fail(code, "LDAP search in " + base + ": " + Describe(ld_, code));
    // Any code but success fails the search, a size limit included, so a cut-off list is not taken
    // for a complete one.
    if (result_code != LDAP_SUCCESS) {
      Fail(result_code, "LDAP search in " + base + ": " + Describe(ld_, result_code, diagnostic));
    }
    LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, response_controls.get(), nullptr);
    ber_int_t estimate = 0;
    if (response && ldap_parse_pageresponse_control(ld_, response, &estimate, &cookie) != LDAP_SUCCESS) {
      Fail(LDAP_DECODING_ERROR, "LDAP search in " + base + ": bad paged results answer");
    }
  } while (cookie.bv_len > 0);
  ber_memfree(cookie.bv_val);
}

// Sends every request before waiting for the first answer, so a batch costs about one round trip.
// Element i of the result answers lookup i, whatever order the answers arrive in; an entry not
// found is an empty optional. No lookups give an empty vector.
std::vector<std::optional<LdapEntry>> LdapSession::Lookup(const std::vector<LdapLookup>& lookups,
                                                          const std::vector<std::string>& attributes) {
  const SigpipeGuard no_sigpipe;
  auto attribute_list = AttributeList(attributes);
  timeval server_time_limit = Seconds(settings_.operation_timeout_seconds);
  // One deadline covers the whole batch: with a time-out of 10 s, if the first answer takes 8, the
  // rest have 2 left between them.
  const auto deadline = Clock::now() + std::chrono::seconds(settings_.operation_timeout_seconds);
  std::vector<int> message_ids;
  message_ids.reserve(lookups.size());
  for (const LdapLookup& lookup : lookups) {
    const bool read = lookup.filter.empty();
    int message_id = 0;
    // One entry is all a lookup wants: the server stops at the first match.
    const int code = ldap_search_ext(ld_, lookup.base.c_str(), read ? LDAP_SCOPE_BASE : LDAP_SCOPE_SUBTREE,
                                     read ? "(objectClass=*)" : lookup.filter.c_str(), attribute_list.data(), 0,
                                     nullptr, nullptr, &server_time_limit, 1, &message_id);
    if (code != LDAP_SUCCESS) Fail(code, NameOf(lookup) + ": " + Describe(ld_, code));
    message_ids.push_back(message_id);
  }

  std::vector<std::optional<LdapEntry>> entries;
  entries.reserve(lookups.size());
  for (std::size_t i = 0; i < lookups.size(); ++i) {
    const bool read = lookups[i].filter.empty();
    timeval remaining = TimeLeft(deadline);
    LDAPMessage* raw_result = nullptr;
    const int kind = ldap_result(ld_, message_ids[i], LDAP_MSG_ALL, &remaining, &raw_result);
    Message result(raw_result);
    // A result of 0 means that the time ran out, and a negative one that the connection or the
    // library failed, with the reason kept in the handle.
    if (kind == 0) Fail(LDAP_TIMEOUT, NameOf(lookups[i]) + ": " + Describe(ld_, LDAP_TIMEOUT));
    if (kind < 0) Fail(LastCode(), NameOf(lookups[i]) + ": " + Describe(ld_, LastCode()));

    int result_code = LDAP_SUCCESS;
    char* diagnostic = nullptr;
    const int code = ldap_parse_result(ld_, result.get(), &result_code, nullptr, &diagnostic, nullptr, nullptr, 0);
    std::unique_ptr<char, decltype(&ldap_memfree)> diagnostic_text(diagnostic, ldap_memfree);
    if (code != LDAP_SUCCESS) Fail(code, NameOf(lookups[i]) + ": " + Describe(ld_, code));
    // For a read, a missing object or one held elsewhere is an ordinary "not there". For a search
    // the same codes concern its base and are failures.
    const bool absent = read && (result_code == LDAP_NO_SUCH_OBJECT || result_code == LDAP_REFERRAL);
    // With the limit of one entry, a search with two matches returns the first along with
    // LDAP_SIZELIMIT_EXCEEDED, which counts as found. A search without a match succeeds and has no
    // entry, giving an empty optional below.
    const bool found = result_code == LDAP_SUCCESS || (!read && result_code == LDAP_SIZELIMIT_EXCEEDED);
    if (!absent && !found) Fail(result_code, NameOf(lookups[i]) + ": " + Describe(ld_, result_code, diagnostic));
    LDAPMessage* entry = absent ? nullptr : ldap_first_entry(ld_, result.get());
    entries.push_back(entry ? std::optional(Decode(entry, attributes.size())) : std::nullopt);
  }
  return entries;
}

std::optional<LdapEntry> LdapSession::ReadEntry(const std::string& dn, const std::vector<std::string>& attributes) {
  // Lookup returns one element per request, so front() exists here.
  return std::move(Lookup({LdapLookup{dn, {}}}, attributes).front());
}

}  // namespace tessary
