// Arbitrary bytes as a frontend package.json. Reading either fails with an
// error text, or gives a tree whose written form reads back to the same tree,
// and writing that tree again gives the same bytes: the rewrites can run any
// number of times and settle on one file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "package_json.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view first, std::string_view second) {
  std::fprintf(stderr, "package.json round trip broken: %s\n--- first:\n%.*s\n--- second:\n%.*s\n", what,
               static_cast<int>(first.size()), first.data(), static_cast<int>(second.size()), second.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = parsePackageJSON(text);
  if (const Error* error = std::get_if<Error>(&parsed)) {
    if (error->text.empty()) fail("a failed read has no error text", text, "");
    return 0;
  }
  const PackageJSON& tree = std::get<PackageJSON>(parsed);
  if (!tree.is_object()) fail("the top level read is no object", text, tree.dump());

  std::string written = serializePackageJSON(tree);
  auto reread = parsePackageJSON(written);
  if (const Error* error = std::get_if<Error>(&reread)) fail("the written form does not read back", written, error->text);
  const PackageJSON& again = std::get<PackageJSON>(reread);
  if (again != tree) fail("the written form reads back to another tree", tree.dump(), again.dump());

  std::string rewritten = serializePackageJSON(again);
  if (rewritten != written) fail("writing the tree read back gives other bytes", written, rewritten);
  return 0;
}
