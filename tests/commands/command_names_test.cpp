// The command table against the checked-in name lists (tests/commands/names/<group>.txt): every
// listed name is either defined in its group or waits on the pending list, every defined name is
// listed (a misspelt command fails here), no name is both defined and pending, and lookalike
// queries each answer for the member their name says.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "engine/commands/commands.h"
#include "engine/commands/pending.h"

namespace {

const char* const kGroups[] = {"entity", "mesh", "world", "special"};

struct Row {
  std::string name;
  std::string group;
  std::string detail;  // pending: the engine feature it waits for
};

#define COMMAND_ROW(name, result, params, group) {#name, #group, ""},
const std::vector<Row> kDefined = {COMMAND_LIST(COMMAND_ROW)};
#undef COMMAND_ROW

#define PENDING_ROW(name, group, waits_for) {#name, #group, waits_for},
const std::vector<Row> kPending = {PENDING_COMMANDS(PENDING_ROW)};
#undef PENDING_ROW

// Taking every defined command's address makes a declared but undefined command fail to link.
using AnyFunction = void (*)();
#define COMMAND_ADDRESS(name, result, params, group) {#name, reinterpret_cast<AnyFunction>(&commands::name)},
const std::map<std::string, AnyFunction> kAddresses = {COMMAND_LIST(COMMAND_ADDRESS)};
#undef COMMAND_ADDRESS

// The function listed under name, as its own type (the cast back to it is exact).
template <class Function>
Function* Named(const std::string& name) {
  const auto at = kAddresses.find(name);
  return at == kAddresses.end() ? nullptr : reinterpret_cast<Function*>(at->second);
}

// group -> names, in file order.
std::map<std::string, std::vector<std::string>> ReadLists() {
  std::map<std::string, std::vector<std::string>> lists;
  for (const char* group : kGroups) {
    std::ifstream in(std::string(COMMAND_NAMES_DIR) + "/" + group + ".txt");
    EXPECT_TRUE(in) << "no name list for " << group;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lists[group].push_back(line);
  }
  return lists;
}

std::map<std::string, std::string> GroupByName(const std::vector<Row>& rows) {
  std::map<std::string, std::string> by_name;
  for (const Row& row : rows) {
    EXPECT_TRUE(by_name.emplace(row.name, row.group).second) << row.name << " appears twice";
  }
  return by_name;
}

}  // namespace

TEST(CommandNames, ListsHoldEveryCommandOnce) {
  const auto lists = ReadLists();
  const std::map<std::string, size_t> sizes = {
      {"entity", 75}, {"mesh", 100}, {"world", 81}, {"special", 49}};
  std::set<std::string> seen;
  for (const auto& [group, names] : lists) {
    EXPECT_EQ(names.size(), sizes.at(group)) << group;
    for (const std::string& name : names) EXPECT_TRUE(seen.insert(name).second) << name;
  }
}

TEST(CommandNames, EveryListedNameIsDefinedOrPendingInItsGroup) {
  const auto defined = GroupByName(kDefined);
  const auto pending = GroupByName(kPending);
  for (const auto& [group, names] : ReadLists()) {
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const bool is_defined = defined.count(name) > 0;
      const bool is_pending = pending.count(name) > 0;
      EXPECT_TRUE(is_defined || is_pending) << "neither defined nor pending";
      EXPECT_FALSE(is_defined && is_pending) << "defined and still pending";
      if (is_defined) {
        EXPECT_EQ(defined.at(name), group);
      }
      if (is_pending) {
        EXPECT_EQ(pending.at(name), group);
      }
    }
  }
}

TEST(CommandNames, EveryDefinedOrPendingNameIsListed) {
  std::set<std::string> listed;
  for (const auto& [group, names] : ReadLists()) listed.insert(names.begin(), names.end());
  for (const Row& row : kDefined) EXPECT_TRUE(listed.count(row.name)) << row.name << " misspelt?";
  for (const Row& row : kPending) {
    EXPECT_TRUE(listed.count(row.name)) << row.name << " misspelt?";
    EXPECT_FALSE(row.detail.empty()) << row.name << " names no feature it waits for";
  }
}

// Sibling commands that differ by one letter read members that sit side by side: each name
// is called and must answer its own member, so a row wired to a neighbour's function fails.
class CommandNamesWork : public CommandTest {};

TEST_F(CommandNamesWork, LookalikeQueriesAnswerTheirOwnMember) {
  ASSERT_EQ(kAddresses.size(), kDefined.size());
  Pivot* pivot = commands::CreatePivot(nullptr);
  pivot->PositionEntity(1, 2, 3);
  pivot->RotateEntity(10, 20, 30);
  pivot->ScaleEntity(4, 5, 6);
  Mesh* mesh = commands::CreateMesh(nullptr);
  Surface* surface = commands::CreateSurface(mesh, nullptr);
  surface->AddVertex(0, 0, 0);
  surface->AddVertex(-1, -2, -3, 0.25f, 0.5f, 0.75f);
  surface->AddVertex(2, 8, 6);
  surface->AddTriangle(0, 1, 2);
  surface->VertexNormal(1, 0.1f, 0.2f, 0.3f);
  surface->VertexColor(1, 40, 50, 60, 0.7f);  // red, green, blue from 0 to 255
  surface->VertexTexCoords(1, 0.125f, 0.375f, 0.625f, 2);  // a set past 1 holds w as well
  Texture* texture = commands::CreateTexture(8, 16, 0, 1);
  Entity::tformed_x = 11, Entity::tformed_y = 12, Entity::tformed_z = 13;
  Camera::projected_x = 21, Camera::projected_y = 22, Camera::projected_z = 23;

  const struct {
    const char* name;
    std::function<double(const std::string&)> call;
    double want;
  } rows[] = {
#define ENTITY_QUERY(command, value) \
  {#command, [&](const std::string& n) { return Named<float(Entity*, int)>(n)(pivot, 0); }, value}
      ENTITY_QUERY(EntityX, 1), ENTITY_QUERY(EntityY, 2), ENTITY_QUERY(EntityZ, 3),
      ENTITY_QUERY(EntityPitch, 10), ENTITY_QUERY(EntityYaw, 20), ENTITY_QUERY(EntityRoll, 30),
      ENTITY_QUERY(EntityScaleX, 4), ENTITY_QUERY(EntityScaleY, 5), ENTITY_QUERY(EntityScaleZ, 6),
#undef ENTITY_QUERY
#define LAST_RESULT(command, value) {#command, [](const std::string& n) { return Named<float()>(n)(); }, value}
      LAST_RESULT(TFormedX, 11), LAST_RESULT(TFormedY, 12), LAST_RESULT(TFormedZ, 13),
      LAST_RESULT(ProjectedX, 21), LAST_RESULT(ProjectedY, 22), LAST_RESULT(ProjectedZ, 23),
#undef LAST_RESULT
#define VERTEX_QUERY(command, value) \
  {#command, [&](const std::string& n) { return Named<float(Surface*, int)>(n)(surface, 1); }, value}
      VERTEX_QUERY(VertexX, -1), VERTEX_QUERY(VertexY, -2), VERTEX_QUERY(VertexZ, -3),
      VERTEX_QUERY(VertexNX, 0.1), VERTEX_QUERY(VertexNY, 0.2), VERTEX_QUERY(VertexNZ, 0.3),
      VERTEX_QUERY(VertexRed, 40), VERTEX_QUERY(VertexGreen, 50), VERTEX_QUERY(VertexBlue, 60),
      VERTEX_QUERY(VertexAlpha, 0.7),
#undef VERTEX_QUERY
#define COORD_QUERY(command, set, value) \
  {#command, [&](const std::string& n) { return Named<float(Surface*, int, int)>(n)(surface, 1, set); }, value}
      COORD_QUERY(VertexU, 0, 0.25), COORD_QUERY(VertexV, 0, 0.5),
      COORD_QUERY(VertexU, 2, 0.125), COORD_QUERY(VertexV, 2, 0.375), COORD_QUERY(VertexW, 2, 0.625),
#undef COORD_QUERY
#define MESH_QUERY(command, value) {#command, [&](const std::string& n) { return Named<float(Mesh*)>(n)(mesh); }, value}
      MESH_QUERY(MeshWidth, 3), MESH_QUERY(MeshHeight, 10), MESH_QUERY(MeshDepth, 9),
#undef MESH_QUERY
      {"CountVertices", [&](const std::string& n) { return Named<int(Surface*)>(n)(surface); }, 3},
      {"CountTriangles", [&](const std::string& n) { return Named<int(Surface*)>(n)(surface); }, 1},
      {"TextureWidth", [&](const std::string& n) { return Named<int(Texture*)>(n)(texture); }, 8},
      {"TextureHeight", [&](const std::string& n) { return Named<int(Texture*)>(n)(texture); }, 16},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(Named<void()>(row.name), nullptr) << "not a command";
    EXPECT_NEAR(row.call(row.name), row.want, 1e-5);
  }
  commands::FreeTexture(texture);
}
