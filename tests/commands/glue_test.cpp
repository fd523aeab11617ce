// Glue: the name tables, the glue with work of its own (bone lists, key arrays, vertex arrays,
// names), the virtual glue running the object's own operation, and the forwarders that take
// several arguments of one type landing each argument where it belongs.
#include "engine/commands/glue.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "commands/name_list.h"
#include "engine/commands/pending.h"

namespace {

TEST(GlueNames, ListedAndPendingFunctionsMakeUpTheTables) {
  std::vector<std::string> glue, matrix_glue, pending;
#define LISTED(name, result, params) glue.push_back(#name);
#define MATRIX(name, result, params) matrix_glue.push_back(#name);
#define PENDING(name, waits_for) pending.push_back(#name);
  COMMANDS_GLUE_FUNCTIONS(LISTED)
  COMMANDS_MATRIX_GLUE_FUNCTIONS(MATRIX)
  PENDING_GLUE(PENDING)
#undef LISTED
#undef MATRIX
#undef PENDING
  commands_test::ExpectNamesCover("glue.txt", glue, pending);
  commands_test::ExpectNamesCover("matrix_glue.txt", matrix_glue, {});
}

// Each listed function is defined with the listed type.
#define DEFINED(name, result, params)                                          \
  static_assert(std::is_same_v<decltype(&commands::name), result(*) params>); \
  [[maybe_unused]] constexpr auto k##name##Address = &commands::name;
COMMANDS_GLUE_FUNCTIONS(DEFINED)
COMMANDS_MATRIX_GLUE_FUNCTIONS(DEFINED)
#undef DEFINED

}  // namespace
