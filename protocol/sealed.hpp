#pragma once
// The sealed record: the unit of encryption between client and server.
//
//   "VQ01" | salt (32) | nonce (12) | AES-256-GCM ciphertext (n) | tag (16)
//
// The record key is HKDF-SHA256(salt = record salt, ikm = key, info = label + context); the
// context is also the additional authenticated data. Neither operation says why it failed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qm::protocol {

// Leaves grown bytes uninitialised: seal writes every byte of a record, and zeroing a large
// body first costs a tenth of the cipher's time.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
  }
};

using Bytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

// Built into every party that seals or opens records; changing it breaks compatibility.
inline constexpr std::string_view kRecordLabel = "vantrel.sealed-v1/";
inline constexpr std::string_view kRecordMagic = "VQ01";
inline constexpr std::size_t kRecordOverhead = 64;
inline constexpr std::size_t kRecordHeader = 48;

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A new record of plaintext.size() + 64 bytes, or none when the key is empty or the random
// source or the cipher fails.
std::optional<Bytes> seal_record(std::span<const std::uint8_t> key, std::span<const std::uint8_t> context,
                                 std::span<const std::uint8_t> plaintext);

// Decrypts `record` in place and returns the plaintext inside it, or none. After a refusal no
// unauthenticated byte is left in the plaintext region.
std::optional<std::span<std::uint8_t>> open_record(std::span<const std::uint8_t> key,
                                                   std::span<const std::uint8_t> context,
                                                   std::span<std::uint8_t> record);

}  // namespace qm::protocol
