// Database passwords.
//
// SQLite has no encryption of its own, so a password here is a gate kept by
// this layer, not a cipher: the database's info table holds a random salt
// and an iterated SHA-256 of salt and password, written when the database is
// created and copied by compaction. Opening through this layer with a wrong
// or missing password fails with 3031, which protects against using the
// wrong file or the wrong password by mistake. It does NOT protect the data:
// anyone can read or change the file with any SQLite tool.
#include <array>
#include <cstring>
#include <random>

#include "Detail.h"
#include "Digest.h"
#include "Text.h"

namespace orv::db::detail {

namespace {

using Digest = std::array<uint8_t, 32>;

uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

constexpr uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

void Block(uint32_t h[8], const uint8_t* p) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
           uint32_t(p[4 * i + 3]);
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 =
        k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kK[i] + w[i];
    const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

Digest Sha256(std::string_view data) {
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string m(data);
  const uint64_t bits = uint64_t(data.size()) * 8;
  m += '\x80';
  while (m.size() % 64 != 56) m += '\0';
  for (int i = 7; i >= 0; --i) m += static_cast<char>((bits >> (8 * i)) & 0xff);
  for (size_t i = 0; i < m.size(); i += 64)
    Block(h, reinterpret_cast<const uint8_t*>(m.data() + i));
  Digest out;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) out[size_t(4 * i + j)] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
  }
  return out;
}

std::string Hex(const uint8_t* p, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

constexpr int kRounds = 4096;

std::string HashWithSalt(const std::string& salt_hex, std::string_view password) {
  Digest d = Sha256(salt_hex + std::string(password));
  for (int i = 1; i < kRounds; ++i) {
    d = Sha256(std::string(reinterpret_cast<const char*>(d.data()), d.size()) + salt_hex);
  }
  return Hex(d.data(), d.size());
}

}  // namespace

std::string PasswordOf(std::string_view connect) {
  size_t start = 0;
  while (start <= connect.size()) {
    size_t end = connect.find(';', start);
    if (end == std::string_view::npos) end = connect.size();
    const std::string part = TrimWhite(connect.substr(start, end - start));
    if (IStartsWith(part, "pwd=")) return part.substr(4);
    start = end + 1;
  }
  return {};
}

std::string HashPassword(std::string_view password) {
  if (password.empty()) return {};
  std::random_device rd;
  uint8_t salt[16];
  for (uint8_t& b : salt) b = static_cast<uint8_t>(rd());
  const std::string salt_hex = Hex(salt, sizeof salt);
  return salt_hex + ":" + HashWithSalt(salt_hex, password);
}

bool PasswordMatches(std::string_view stored, std::string_view password) {
  if (stored.empty()) return true;  // a database without a password opens with any
  const auto colon = stored.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string salt_hex(stored.substr(0, colon));
  return HashWithSalt(salt_hex, password) == stored.substr(colon + 1);
}

}  // namespace orv::db::detail

namespace orv::db {

std::string Sha256Hex(std::string_view data) {
  const detail::Digest d = detail::Sha256(data);
  return detail::Hex(d.data(), d.size());
}

}  // namespace orv::db
