#pragma once
// The organisation chart's contact export: the page prepares the content, this side turns it
// into the bytes of the chosen format and writes them where the user chose.

#include <cstdint>
#include <ctime>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wire/codec.hpp"

namespace qm::desktop::files {

enum class ContactFile { Xlsx, Csv, Cp949, Vcf };
constexpr auto wire_enum(ContactFile) { return wire::EnumNames<4>{"ContactFile", {"xlsx", "csv", "cp949", "vcf"}}; }

struct ContactFormat {
  std::string_view filter_name;
  std::string_view extension;
};
ContactFormat contact_format(ContactFile f);

// The bytes to write, or the text of why the content has no such form.
std::expected<std::string, std::string> encode_content(ContactFile format, std::string_view content);

// "조직도_" + the local date (YYYYMMDD) + "_" and the two-digit part when given + "." + extension.
std::string default_export_name(ContactFile format, std::optional<std::uint32_t> part, const std::tm& local_date);

// The extension check of a chosen name: empty when it ends in the format's extension (any
// ASCII case), else the text asking for it.
std::string extension_problem(ContactFile format, const std::filesystem::path& chosen);

// Writes through a temporary file beside the target, then renames it into place.
std::expected<void, std::string> write_replacing(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qm::desktop::files
