/*
 * Checks how stored passwords are sealed and opened with a key file kept in a folder. A
 * PasswordCipher is made over a temporary folder, where the first use creates the key. fnSeal
 * turns a password into text behind the prefix enc1:, and fnUnseal or a reusable PasswordOpener
 * gives it back or throws EPasswordError. The key file is the state that ciphers share: two over
 * one folder open each other's values, while a value from another folder fails. The last tests
 * cover the file itself: its mode, concurrent creation, forbidden creation and unusable contents.
 */
#include "server/store/password_cipher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "system/errors.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

// Adds no separator, so dir() has to end in one.
std::string KeyPath(const TempDir& dir) { return dir.dir() + "netdrivebd.key"; }

TEST(PasswordCipher, SealedValuesOpenToTheSamePassword) {
  TempDir dir;
  const PasswordCipher cipher(dir.dir());
  // The explicit length 3 keeps the NUL and what follows it; built from the bare literal, the
  // string would end after "a".
  const std::vector<std::string> passwords = {"", "a", "clave", "p'a;s|s\"w ord", "ñandú€", std::string("a\0b", 3),
                                              std::string(300, 'x')};
  for (const auto& password : passwords) {
    const std::string sealed = cipher.fnSeal(password);
    EXPECT_TRUE(sealed.starts_with("enc1:")) << sealed;
    // The search starts at 5, just past the prefix, because its colon is not a base64 character.
    EXPECT_EQ(sealed.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", 5),
              std::string::npos)
        << sealed;
    if (password.size() >= 5) {  // shorter text may turn up in base64 by chance
      EXPECT_EQ(sealed.find(password), std::string::npos);
    }
    EXPECT_NE(cipher.fnSeal(password), sealed) << "fresh nonce";
    EXPECT_EQ(cipher.fnUnseal(sealed), password);
  }
}

TEST(PasswordCipher, ValuesWithoutPrefixArePlainText) {
  TempDir dir;
  const PasswordCipher cipher(dir.dir());
  // Near misses of the prefix: no colon, other case, a leading space. Each must come back
  // unchanged rather than be taken for a damaged sealed value.
  for (const std::string stored : {"", "clave antigua", "enc1", "ENC1:abc", " enc1:abc"}) {
    EXPECT_EQ(cipher.fnUnseal(stored), stored);
  }
}

TEST(PasswordCipher, DamagedOrForeignValuesFail) {
  TempDir dir;
  const PasswordCipher cipher(dir.dir());
  const std::string sealed = cipher.fnSeal("secreto");
  const std::string body = sealed.substr(5);

  std::string flipped = sealed;
  // An 'A' becomes 'B' and anything else becomes 'A', so the character is sure to change and stays
  // within the base64 alphabet.
  flipped[sealed.size() / 2] = flipped[sealed.size() / 2] == 'A' ? 'B' : 'A';
  TempDir other_dir;
  // Cutting four characters removes one whole base64 group, so the length alone does not give the
  // damage away. The asterisks keep the real body's length, and "AAAA" decodes to just three
  // bytes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"one character changed", flipped},
      {"truncated", sealed.substr(0, sealed.size() - 4)},
      {"prefix only", "enc1:"},
      {"not base64", "enc1:" + std::string(body.size(), '*')},
      {"padding inside", "enc1:AA==" + body},
      {"too short for nonce and tag", "enc1:AAAA"},
      {"sealed under another key", PasswordCipher(other_dir.dir()).fnSeal("secreto")},
  };
  for (const auto& [name, stored] : cases) {
    EXPECT_THROW(cipher.fnUnseal(stored), EPasswordError) << name;
  }
}

// One opener serves a whole listing: a value that fails must leave it as able to open the next one
// as a fresh one, and no value may carry anything over from the one before (buffers are reused).
TEST(PasswordOpener, OpensAMixOfGoodDamagedForeignAndPlainValuesInOneRun) {
  TempDir dir;
  const PasswordCipher cipher(dir.dir());
  TempDir other_dir;
  const PasswordCipher other(other_dir.dir());
  const std::string long_password(200, 'L');
  const std::string sealed_long = cipher.fnSeal(long_password);
  std::string tampered = cipher.fnSeal("secreto");
  // Base64 ends in at most two '=' signs, so the third character from the end is data, not
  // padding.
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';

  struct Case {
    std::string stored;
    std::optional<std::string> password;  // nullopt: must not open
  };
  // The order matters: the 200-character password comes right before "ab", so leftover bytes in a
  // reused buffer would show, and good values follow the ones that fail.
  const std::vector<Case> cases = {
      {sealed_long, long_password},
      {cipher.fnSeal("ab"), "ab"},
      {tampered, std::nullopt},
      {cipher.fnSeal("tras el fallo"), "tras el fallo"},
      {other.fnSeal("ajena"), std::nullopt},
      {cipher.fnSeal(""), ""},
      {"clave antigua", "clave antigua"},
      {"enc1:AAAA", std::nullopt},
      {"", ""},
      {cipher.fnSeal(std::string("a\0b", 3)), std::string("a\0b", 3)},
      {sealed_long, long_password},
  };
  // Twice through, so that every value also follows every kind of value.
  PasswordOpener opener(cipher);
  std::string plain = "left over";
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& value = cases[i];
      if (value.password) {
        opener.fnOpen(value.stored, plain);
        EXPECT_EQ(plain, *value.password) << "value " << i << ", round " << round;
        // The same value opened without the shared opener: if only the check above fails, the
        // cause is state carried between values.
        EXPECT_EQ(cipher.fnUnseal(value.stored), *value.password) << "value " << i << " alone";
      } else {
        EXPECT_THROW(opener.fnOpen(value.stored, plain), EPasswordError) << "value " << i << ", round " << round;
        EXPECT_EQ(plain, "") << "nothing of a value that did not open, nor of the one before";
        EXPECT_THROW(cipher.fnUnseal(value.stored), EPasswordError) << "value " << i << " alone";
      }
    }
  }
}

// Listings open passwords on many threads at once, each with an opener of its own over the one
// cipher.
TEST(PasswordOpener, OpenersOnSeveralThreadsShareOneCipher) {
  TempDir dir;
  const PasswordCipher cipher(dir.dir());
  std::vector<std::string> sealed;
  for (int i = 0; i < 50; ++i) sealed.push_back(cipher.fnSeal("clave-" + std::to_string(i)));
  // One counter per thread, so the threads need no lock; the checks wait until they have ended.
  std::vector<int> wrong(4, 0);
  {
    // The jthreads join when this vector goes out of scope, before the counters are read.
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < wrong.size(); ++t) {
      // The index is copied because the loop goes on changing t while the thread runs; what is
      // taken by reference outlives the threads.
      threads.emplace_back([&, t] {
        PasswordOpener opener(cipher);
        std::string plain;
        for (int pass = 0; pass < 20; ++pass) {
          for (std::size_t i = 0; i < sealed.size(); ++i) {
            opener.fnOpen(sealed[i], plain);
            if (plain != "clave-" + std::to_string(i)) ++wrong[t];
          }
        }
      });
    }
  }
  for (std::size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST(PasswordCipher, KeyFileIsPrivateAndKept) {
  TempDir dir;
  std::string sealed;
  {
    const PasswordCipher cipher(dir.dir());
    sealed = cipher.fnSeal("secreto");
  }
  struct stat key {};
  ASSERT_EQ(::stat(KeyPath(dir).c_str(), &key), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(key.st_mode & 0777, 0600u);
  EXPECT_EQ(key.st_size, 32);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";

  // The first cipher is gone by now, so this one can open the value only with the key read from
  // the file.
  const PasswordCipher again(dir.dir());
  EXPECT_EQ(again.fnUnseal(sealed), "secreto");
}

TEST(PasswordCipher, ConcurrentFirstUsesAgreeOnOneKey) {
  TempDir dir;
  // Sized beforehand, so each thread assigns its own element and the vector never reallocates.
  std::vector<std::string> sealed(8);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < sealed.size(); ++i) {
      // Each thread makes its own cipher over the still empty folder, so up to eight may try to
      // create the key together.
      threads.emplace_back([&, i] { sealed[i] = PasswordCipher(dir.dir()).fnSeal("s" + std::to_string(i)); });
    }
  }
  // Uses the key that stayed in the file. A thread that had sealed with a different one would make
  // fnUnseal throw here.
  const PasswordCipher cipher(dir.dir());
  for (std::size_t i = 0; i < sealed.size(); ++i) EXPECT_EQ(cipher.fnUnseal(sealed[i]), "s" + std::to_string(i));
}

TEST(PasswordCipher, AMissingKeyIsMadeOnlyWhereAllowed) {
  TempDir dir;
  EXPECT_THROW(PasswordCipher(dir.dir(), KeyCreation::kForbidden), EPasswordError);
  // The refused constructor must not leave a key file behind either.
  EXPECT_FALSE(std::filesystem::exists(KeyPath(dir)));
  const std::string sealed = PasswordCipher(dir.dir(), KeyCreation::kAllowed).fnSeal("secreto");
  EXPECT_EQ(PasswordCipher(dir.dir(), KeyCreation::kForbidden).fnUnseal(sealed), "secreto") << "an existing key loads";
}

TEST(PasswordCipher, UnusableKeyFileIsAnError) {
  TempDir dir;
  // The temporary stream closes at the end of the statement, so the five bytes are in the file
  // before the cipher looks for its 32-byte key.
  std::ofstream(KeyPath(dir)) << "short";
  EXPECT_THROW(PasswordCipher{dir.dir()}, EInOutError);

  TempDir missing;
  // The folder is missing, not just the key: creation is not forbidden here, yet the constructor
  // throws instead of making the folder.
  EXPECT_THROW(PasswordCipher{missing.dir() + "no-such-folder/"}, EInOutError);
}

}  // namespace
}  // namespace tessary
