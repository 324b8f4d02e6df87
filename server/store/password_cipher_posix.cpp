// AES-256-GCM with a random 96-bit nonce per value; sealed bytes are nonce | ciphertext | tag.
// The key is 32 random bytes in "netdrivebd.key" beside the database, readable by its owner only.

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "server/store/password_cipher.h"
#include "system/errors.h"

namespace tessary {

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr const char* kKeyFileName = "netdrivebd.key";

using KeyBytes = std::array<unsigned char, kKeySize>;

[[noreturn]] void fnRaiseKeyError(std::string_view what, const std::string& path, int error) {
  throw EInOutError(std::string(what) + " " + path + ": " + std::error_code(error, std::generic_category()).message());
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the outcome as close(2) does.
  int fnClose() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// The key in `path`; false when there is no such file.
bool fnReadKey(const std::string& path, KeyBytes& key) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return false;
    fnRaiseKeyError("Unable to open", path, errno);
  }
  // One byte more than a key, to notice a file that is too long.
  std::array<unsigned char, kKeySize + 1> buffer{};
  std::size_t length = 0;
  while (length < buffer.size()) {
    const ssize_t got = ::read(file.get(), buffer.data() + length, buffer.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fnRaiseKeyError("Unable to read", path, errno);
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  if (length != kKeySize) throw EInOutError("The key file " + path + " is damaged: it must hold 32 bytes");
  std::copy_n(buffer.begin(), kKeySize, key.begin());
  OPENSSL_cleanse(buffer.data(), buffer.size());
  return true;
}

// Writes a new key under a temporary name (mode 0600 from the start) and links it into place, so
// the key file is never seen half written, never readable by others, and never replaced. Returns
// false when another process made the key first.
bool fnMakeKey(const std::string& path, KeyBytes& key) {
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) throw EInOutError("No random bytes for a new key");
  std::string temporary = path + ".XXXXXX";
  FileDescriptor file(::mkstemp(temporary.data()));  // O_EXCL, mode 0600
  if (file.get() < 0) fnRaiseKeyError("Unable to create", temporary, errno);
  struct Unlinker {
    const std::string& name;
    ~Unlinker() { ::unlink(name.c_str()); }
  } remove_temporary{temporary};

  std::size_t written = 0;
  while (written < key.size()) {
    const ssize_t put = ::write(file.get(), key.data() + written, key.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) fnRaiseKeyError("Unable to write to", temporary, errno);
    written += static_cast<std::size_t>(put);
  }
  if (::fsync(file.get()) != 0) fnRaiseKeyError("Unable to write to", temporary, errno);
  if (file.fnClose() != 0) fnRaiseKeyError("Unable to close", temporary, errno);
  if (::link(temporary.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) return false;
    fnRaiseKeyError("Unable to create", path, errno);
  }
  // Make the new name durable before anything is sealed under the key.
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  FileDescriptor directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
  return true;
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

CipherContext fnNewContext() {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) throw std::bad_alloc();
  return context;
}

const unsigned char* fnBytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }
unsigned char* fnBytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

}  // namespace

struct PasswordCipher::Key {
  KeyBytes bytes{};
  // Fetched once: an implicit fetch on every value would cost more than the sealing itself.
  EVP_CIPHER* algorithm = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  ~Key() {
    OPENSSL_cleanse(bytes.data(), bytes.size());
    EVP_CIPHER_free(algorithm);
  }
};

std::string PasswordCipher::fnKeyName(const std::string& system_dir) {
  return "The key file " + system_dir + kKeyFileName;
}

std::string PasswordCipher::fnKeyRemedy(const std::string& system_dir) {
  return "Restore " + system_dir + kKeyFileName + " from a backup (owner the service's user, mode 0600)";
}

PasswordCipher::PasswordCipher(const std::string& system_dir, KeyCreation creation) : key_(std::make_unique<Key>()) {
  if (key_->algorithm == nullptr) throw EPasswordError("AES-256-GCM is not available");
  const std::string path = system_dir + kKeyFileName;
  if (fnReadKey(path, key_->bytes)) return;
  if (creation == KeyCreation::kForbidden) throw EPasswordError(fnKeyName(system_dir) + " is missing");
  if (fnMakeKey(path, key_->bytes)) return;
  if (!fnReadKey(path, key_->bytes)) throw EInOutError("The key file " + path + " vanished while it was made");
}

PasswordCipher::~PasswordCipher() = default;

std::string PasswordCipher::fnSealBytes(std::string_view plain) const {
  if (plain.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) - kNonceSize - kTagSize) {
    throw EPasswordError("Password too long to seal");
  }
  std::string sealed(kNonceSize + plain.size() + kTagSize, '\0');
  unsigned char* nonce = fnBytes(sealed);
  unsigned char* body = nonce + kNonceSize;
  if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) throw EPasswordError("No random bytes for a nonce");

  const CipherContext context = fnNewContext();
  int length = 0;
  int final_length = 0;
  const bool sealed_ok =
      EVP_EncryptInit_ex(context.get(), key_->algorithm, nullptr, key_->bytes.data(), nonce) == 1 &&
      EVP_EncryptUpdate(context.get(), body, &length, fnBytes(plain), static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(context.get(), body + length, &final_length) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          body + plain.size()) == 1;
  if (!sealed_ok) throw EPasswordError("Unable to seal a password");
  return sealed;
}

struct PasswordOpener::Context {
  CipherContext cipher = fnNewContext();
};

// The key goes into the context once; each value then sets only its nonce.
PasswordOpener::PasswordOpener(const PasswordCipher& cipher) : context_(std::make_unique<Context>()) {
  if (EVP_DecryptInit_ex(context_->cipher.get(), cipher.key_->algorithm, nullptr, cipher.key_->bytes.data(),
                         nullptr) != 1) {
    throw EPasswordError("Unable to set up the key for opening passwords");
  }
}

PasswordOpener::~PasswordOpener() = default;

bool PasswordOpener::fnOpenBytes(std::string_view sealed, std::string& plain) {
  if (sealed.size() < kNonceSize + kTagSize ||
      sealed.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return false;
  }
  const unsigned char* nonce = fnBytes(sealed);
  const std::string_view body = sealed.substr(kNonceSize, sealed.size() - kNonceSize - kTagSize);
  // OpenSSL takes the expected tag through a pointer to non-constant bytes, and copies it.
  std::array<unsigned char, kTagSize> tag{};
  std::copy_n(fnBytes(sealed.substr(kNonceSize + body.size())), kTagSize, tag.begin());
  plain.resize(body.size());

  EVP_CIPHER_CTX* context = context_->cipher.get();
  int length = 0;
  int final_length = 0;
  return EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, nonce) == 1 &&
         EVP_DecryptUpdate(context, fnBytes(plain), &length, fnBytes(body), static_cast<int>(body.size())) == 1 &&
         EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
         EVP_DecryptFinal_ex(context, fnBytes(plain) + length, &final_length) == 1;
}

}  // namespace tessary
