// Octrees: attaching meshes to cells, the render walk checked against a brute-force pass over
// every cell, temporary copies of transparent blocks, copies and frees, and what becomes of meshes
// that are freed or whose parents are freed while cells still hold them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "engine/commands/commands.h"
#include "engine/geometry/collision.h"
#include "engine/geometry/collision_tree.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/camera.h"
#include "engine/scene/global.h"
#include "engine/scene/pivot.h"
#include "engine/scene/references.h"
#include "engine/terrain/octree.h"
#include "terrain/terrain_fixture.h"

namespace {

// The cell reached from the root by the given sub-cell numbers, or none.
const OcTreeNode* CellAt(const OcTree& tree, std::initializer_list<int> path) {
  const OcTreeNode* cell = &tree.root;
  for (int i : path) {
    if (!cell->HasChildren()) return nullptr;
    cell = cell->child[i].get();
  }
  return cell;
}

int Depth(const OcTreeNode& cell) {
  int deepest = 0;
  if (cell.HasChildren())
    for (const auto& sub : cell.child) deepest = std::max(deepest, 1 + Depth(*sub));
  return deepest;
}

void ForEachCell(const OcTreeNode& cell, const std::function<void(const OcTreeNode&)>& fn) {
  fn(cell);
  if (cell.HasChildren())
    for (const auto& sub : cell.child) ForEachCell(*sub, fn);
}

bool Listed(const Mesh* mesh) {
  return std::ranges::find(Camera::render_list, mesh) != Camera::render_list.end();
}

// A camera with a real perspective frustum, placed and turned, its view worked out without
// OpenGL as its Update would.
Camera* ViewCamera(float x, float y, float z, float pitch, float yaw) {
  Camera* cam = Camera::CreateCamera();
  cam->CameraViewport(0, 0, 400, 300);
  cam->CameraRange(1, 5000);
  cam->PositionEntity(x, y, z, 1);
  cam->RotateEntity(pitch, yaw, 0, 1);
  const float* m = cam->mat.grid;
  float* v = cam->mod_mat;
  const float view[16] = {m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0,
                          -(m[0] * m[12] + m[1] * m[13] + m[2] * m[14]),
                          -(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]),
                          -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14]), 1};
  std::copy(std::begin(view), std::end(view), v);
  cam->ExtractFrustum();
  return cam;
}

// The render walk of a camera over the scene tree, without drawing.
void WalkScene(Camera* cam) {
  Camera::render_list.clear();
  Global::root_ent->VisitVisibleTree(
      [](Entity* e, Camera* c) { Camera::UpdateEntityRender(e, c); }, cam);
}

}  // namespace

class OctreeTest : public TerrainTest {};

// ---- Attaching -------------------------------------------------------------------------------

TEST_F(OctreeTest, RootCoversHalfOpenRanges) {
  const struct {
    float x, y, z;
    bool inside;
  } cases[] = {
      {-100, -100, -100, true}, {99.99f, 99.99f, 99.99f, true}, {0, 0, 0, true},
      {100, 0, 0, false},       {0, 100, 0, false},            {0, 0, 100, false},
      {-100.01f, 0, 0, false},  {NAN, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
    OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
    Mesh* instance = Mesh::CreateMesh();
    Mesh* block = Mesh::CreateMesh();
    tree->OctreeMesh(instance, 0, c.x, c.y, c.z, 0, 50);
    // Re-parented and hidden wherever the point lies.
    EXPECT_EQ(instance->parent, tree);
    EXPECT_EQ(instance->hide, 1);
    EXPECT_EQ(tree->root.mesh, c.inside ? instance : nullptr);
    tree->OctreeBlock(block, 0, c.x, c.y, c.z, 0, 50);
    EXPECT_EQ(tree->root.mesh, c.inside ? block : nullptr);
    EXPECT_FALSE(tree->root.HasChildren());
    block->FreeEntity();
    tree->FreeEntity();
  }
}

TEST_F(OctreeTest, AttachDescendsToTheCellHoldingThePoint) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  Mesh* mesh = Mesh::CreateMesh();
  tree->OctreeMesh(mesh, 2, 10, 10, 10, 0, 50);
  ASSERT_TRUE(tree->root.HasChildren());
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(tree->root.child[i]->HasChildren()) << i;
  const OcTreeNode* big = CellAt(*tree, {7});
  EXPECT_EQ(big->x, 50);
  EXPECT_EQ(big->y, 50);
  EXPECT_EQ(big->z, 50);
  EXPECT_EQ(big->half_w, 50);
  EXPECT_EQ(big->far_sq, 1000000);
  EXPECT_EQ(big->mesh, nullptr);
  const OcTreeNode* cell = CellAt(*tree, {7, 0});
  EXPECT_EQ(cell->x, 25);
  EXPECT_EQ(cell->y, 25);
  EXPECT_EQ(cell->z, 25);
  EXPECT_EQ(cell->half_w, 25);
  EXPECT_EQ(cell->half_h, 25);
  EXPECT_EQ(cell->half_d, 25);
  EXPECT_EQ(cell->mesh, mesh);
  EXPECT_EQ(cell->block, 0);
  EXPECT_EQ(cell->near_sq, 0);
  EXPECT_EQ(cell->far_sq, 2500);
  // Sub-cell 1 of root cell 0: negative in y and z, positive in x.
  const OcTreeNode* other = CellAt(*tree, {1});
  EXPECT_EQ(other->x, 50);
  EXPECT_EQ(other->y, -50);
  EXPECT_EQ(other->z, -50);

  // Level 0 is the root; a second attachment replaces the first.
  Mesh* second = Mesh::CreateMesh();
  tree->OctreeMesh(second, 0, -5, 0, 0, 3, 4);
  EXPECT_EQ(tree->root.mesh, second);
  EXPECT_EQ(tree->root.near_sq, 9);
  EXPECT_EQ(tree->root.far_sq, 16);
  // No mesh clears the cell but still sets its distances.
  tree->OctreeMesh(nullptr, 0, -5, 0, 0, 1, 2);
  EXPECT_EQ(tree->root.mesh, nullptr);
  EXPECT_EQ(tree->root.far_sq, 4);
  tree->FreeEntity();
}

TEST_F(OctreeTest, NegativeLevelsAttachNothingAndDeepLevelsEnd) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  Mesh* mesh = Mesh::CreateMesh();
  for (int level : {-1, -1000000}) {
    tree->OctreeMesh(mesh, level, 10, 10, 10, 0, 50);
    EXPECT_FALSE(tree->root.HasChildren()) << level;
    EXPECT_EQ(tree->root.mesh, nullptr) << level;
  }
  EXPECT_EQ(mesh->parent, tree);
  EXPECT_EQ(mesh->hide, 1);
  // The floats run out long before this level: the descent stops where no sub-cell holds the
  // point, having made at most eight cells per level.
  for (float p : {10.0f, 0.0f, -99.0f}) {
    tree->OctreeBlock(mesh, 1 << 30, p, p, p, 0, 50);
    EXPECT_LT(Depth(tree->root), 400) << p;
  }
  int cells = 0;
  ForEachCell(tree->root, [&](const OcTreeNode& cell) {
    ++cells;
    EXPECT_NE(cell.mesh, mesh);
  });
  EXPECT_LT(cells, 3 * 8 * 400);
  mesh->FreeEntity();
  tree->FreeEntity();
}

// A block leaves the scene tree and keeps no parent, so its old parent's free leaves nothing
// behind that the block could reach.
TEST_F(OctreeTest, BlocksOutliveTheirOldParents) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  Pivot* holder = Pivot::CreatePivot(nullptr);
  Mesh* block = Mesh::CreateCube(holder);
  Mesh* loose = Mesh::CreateCube();
  tree->OctreeBlock(block, 1, 10, 10, 10, 0, 50);
  tree->OctreeBlock(loose, 1, -10, 10, 10, 0, 50);
  EXPECT_EQ(block->parent, nullptr);
  EXPECT_EQ(holder->CountChildren(), 0);
  EXPECT_EQ(std::ranges::count(Global::root_ent->child_list, loose), 0);
  EXPECT_EQ(CellAt(*tree, {7})->mesh, block);
  EXPECT_EQ(CellAt(*tree, {6})->mesh, loose);

  holder->FreeEntity();
  EXPECT_EQ(block->Hidden(), 0);
  EXPECT_EQ(commands::GetParent(block), nullptr);
  block->EntityParent(nullptr, 1);  // back into the scene: now a child of the root again
  EXPECT_EQ(std::ranges::count(Global::root_ent->child_list, block), 1);
  block->FreeEntity();
  loose->FreeEntity();
  tree->FreeEntity();
}

// ---- Lists, copies and frees -----------------------------------------------------------------

TEST_F(OctreeTest, CopiesShareBlocksAndKeepInstancesAsChildren) {
  OcTree* tree = OcTree::CreateOcTree(100, 50, 100);
  EXPECT_EQ(Terrain::terrain_list, std::vector<Terrain*>{tree});
  EXPECT_EQ(std::ranges::count(Entity::entity_list, tree), 0);
  Mesh* block = Mesh::CreateCube();
  Mesh* instance = Mesh::CreateCube();
  tree->OctreeBlock(block, 2, 10, 10, 10, 0, 70);
  tree->OctreeMesh(instance, 1, -10, -10, -10, 5, 60);

  OcTree* copy = tree->CopyEntity(nullptr);
  EXPECT_EQ(Terrain::terrain_list, (std::vector<Terrain*>{tree, copy}));
  EXPECT_EQ(std::ranges::count(Entity::entity_list, copy), 1);
  EXPECT_EQ(copy->root.half_h, 50);
  const OcTreeNode* cell = CellAt(*copy, {7, 0});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->mesh, block);
  EXPECT_EQ(cell->block, 1);
  EXPECT_EQ(cell->far_sq, 4900);
  EXPECT_EQ(CellAt(*copy, {0})->mesh, nullptr);  // the instance stays with its own octree
  EXPECT_EQ(CellAt(*copy, {0})->far_sq, 3600);
  ASSERT_EQ(copy->CountChildren(), 1);
  EXPECT_EQ(copy->GetChild(1)->Hidden(), 0);
  ASSERT_NE(copy->col_tree, nullptr);

  copy->FreeEntity();
  EXPECT_EQ(Terrain::terrain_list, std::vector<Terrain*>{tree});
  tree->FreeEntity();
  EXPECT_TRUE(Terrain::terrain_list.empty());
  EXPECT_EQ(Entity::entity_list, std::vector<Entity*>{block});  // the instance went with its octree
  block->FreeEntity();
}

// Freeing a mesh that cells hold clears it from every cell of every octree and from the list of
// instances a gather showed; the walks that follow must not reach it.
TEST_F(OctreeTest, FreedMeshesLeaveEveryCellAndList) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  Mesh* block = Mesh::CreateCube();
  Mesh* instance = Mesh::CreateCube();
  tree->OctreeBlock(block, 1, 10, 10, 10, 0, 500);
  tree->OctreeBlock(block, 1, -10, 10, 10, 0, 500);
  tree->OctreeMesh(instance, 1, 10, -10, 10, 0, 500);
  OcTree* copy = tree->CopyEntity(nullptr);
  tree->EntityAlpha(1);

  CollisionInfo* info = NewCollisionInfo({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
  info->line = CollLine{{0, 200, 0}, {0, -400, 0}};
  tree->TreeCheck(info);
  ASSERT_EQ(tree->col_mesh_list, std::vector<Mesh*>{instance});
  EXPECT_EQ(instance->hide, 0);

  instance->FreeEntity();
  EXPECT_TRUE(tree->col_mesh_list.empty());
  EXPECT_EQ(CellAt(*tree, {5})->mesh, nullptr);
  block->FreeEntity();
  for (OcTree* t : {tree, copy})
    ForEachCell(t->root, [](const OcTreeNode& cell) { EXPECT_EQ(cell.mesh, nullptr); });

  Camera* cam = ViewCamera(0, 0, -300, 0, 0);
  Camera::render_list.clear();
  for (OcTree* t : {tree, copy}) {
    t->TreeCheck(info);
    t->DrawTerrain(cam);
    EXPECT_EQ(t->col_tree->triangles.size(), 0u);
  }
  EXPECT_TRUE(Camera::render_list.empty());
  DeleteCollisionInfo(info);
  copy->FreeEntity();
  tree->FreeEntity();
}

// A block is out of the scene tree but still a live entity on the entity list: the world clear
// frees it, with its children, as it frees every other entity.
TEST_F(OctreeTest, WorldClearFreesBlocksWithTheOtherEntities) {
  static std::vector<const Entity*> freed;
  freed.clear();
  const EntityFreeHook before = SetEntityFreeHook([](const Entity* e) { freed.push_back(e); });
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  Mesh* block = Mesh::CreateCube();
  Pivot* child = Pivot::CreatePivot(block);
  tree->OctreeBlock(block, 1, 10, 10, 10, 0, 500);
  tree->OctreeBlock(block, 2, -10, 10, 10, 0, 500);
  Global::ClearWorld(1, 0, 0);
  SetEntityFreeHook(before);
  EXPECT_EQ(std::ranges::count(freed, block), 1);
  EXPECT_EQ(std::ranges::count(freed, child), 1);
  EXPECT_EQ(std::ranges::count(freed, tree), 1);
  EXPECT_TRUE(Entity::entity_list.empty());
}

// The render list keeps a walk's instances after the walk, and the next walk's insertions read
// every entry: an instance freed in between must have left it.
TEST_F(OctreeTest, InstanceFreedAfterAWalkLeavesTheRenderList) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  Mesh* gone = Mesh::CreateCube();
  Mesh* kept = Mesh::CreateCube();
  tree->OctreeMesh(gone, 1, 10, 10, 10, 0, 1000);
  tree->OctreeMesh(kept, 1, -10, 10, 10, 0, 1000);
  Camera* cam = ViewCamera(0, 0, -500, 0, 0);
  Camera::render_list.clear();
  tree->DrawTerrain(cam);
  ASSERT_TRUE(Listed(gone));
  ASSERT_TRUE(Listed(kept));

  gone->FreeEntity();
  EXPECT_FALSE(Listed(gone));
  tree->DrawTerrain(cam);
  EXPECT_EQ(std::ranges::count(Camera::render_list, kept), 2);
  cam->FreeEntity();
  tree->FreeEntity();
}

// ---- The render walk -------------------------------------------------------------------------

namespace {

struct Scenario {
  float px, py, pz, pitch, yaw, roll, sx, sy, sz;
};

// Whether the brute-force pass shows each instance: every cell on the path from the root is in
// the view, every cell above it has the eye within its far distance, and the eye lies beyond the
// near distance of the instance's own cell. `doubtful` collects instances whose decision lies
// within rounding of a threshold.
struct Expectation {
  std::vector<const Mesh*> shown, doubtful;
};

Expectation BruteForce(const OcTree& tree, const Camera& cam) {
  Expectation out;
  const double scale = std::max({std::fabs(tree.sx), std::fabs(tree.sy), std::fabs(tree.sz)});
  const double largest = std::max({tree.root.half_w, tree.root.half_h, tree.root.half_d});
  const double factor = std::sqrt(3.0) * scale * largest / tree.root.half_w;
  Entity::TFormPoint(cam.EntityX(1), cam.EntityY(1), cam.EntityZ(1), nullptr, &tree);
  const double eye[3] = {Entity::tformed_x, Entity::tformed_y, Entity::tformed_z};
  auto distance_sq = [&](const OcTreeNode& c) {
    return (eye[0] - c.x) * (eye[0] - c.x) + (eye[1] - c.y) * (eye[1] - c.y) + (eye[2] - c.z) * (eye[2] - c.z);
  };
  // The margin by which a cell passes the frustum (negative: culled).
  auto frustum_margin = [&](const OcTreeNode& c) {
    Entity::TFormPoint(c.x, c.y, c.z, &tree, nullptr);
    const double w[3] = {Entity::tformed_x, Entity::tformed_y, -Entity::tformed_z};
    double margin = 1e30;
    for (const auto& p : cam.frustum)
      margin = std::min(margin, p[0] * w[0] + p[1] * w[1] + p[2] * w[2] + p[3] + c.half_w * factor);
    return margin;
  };
  constexpr double kDoubt = 1e-2;
  std::vector<const OcTreeNode*> path;
  std::function<void(const OcTreeNode&)> visit = [&](const OcTreeNode& cell) {
    path.push_back(&cell);
    if (cell.mesh != nullptr) {
      bool shown = true, doubtful = false;
      auto rule = [&](double margin) {
        shown = shown && margin > 0;
        doubtful = doubtful || std::fabs(margin) < kDoubt * (1 + std::fabs(margin));
      };
      for (size_t i = 0; i < path.size(); ++i) {
        rule(frustum_margin(*path[i]));
        if (i + 1 < path.size()) rule(path[i]->far_sq - distance_sq(*path[i]));
      }
      rule(distance_sq(cell) - cell.near_sq);
      if (doubtful)
        out.doubtful.push_back(cell.mesh);
      else if (shown)
        out.shown.push_back(cell.mesh);
    }
    if (cell.HasChildren())
      for (const auto& sub : cell.child) visit(*sub);
    path.pop_back();
  };
  visit(tree.root);
  return out;
}

}  // namespace

TEST_F(OctreeTest, RenderListMatchesABruteForcePassOverEveryCell) {
  std::mt19937 rng(20261214);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  // Mirrored and unevenly scaled octrees included: a cell's radius follows the largest scale
  // magnitude, whatever its sign.
  const Scenario scenarios[] = {
      {0, 0, 0, 0, 0, 0, 1, 1, 1},         {30, -20, 50, 10, 40, 5, 2, 0.5f, 1},
      {0, 10, 0, 0, 90, 0, -3, 1, 1},      {-40, 0, 20, -20, 0, 30, 1, -1, 2},
      {5, 5, 5, 0, 200, 0, 0.5f, 0.5f, 0.5f},
  };
  int compared = 0, shown_total = 0;
  for (const Scenario& s : scenarios) {
    OcTree* tree = OcTree::CreateOcTree(100, 60, 80);
    tree->PositionEntity(s.px, s.py, s.pz);
    tree->RotateEntity(s.pitch, s.yaw, s.roll);
    tree->ScaleEntity(s.sx, s.sy, s.sz);
    std::vector<Mesh*> meshes;
    for (int i = 0; i < 80; ++i) {
      Mesh* mesh = Mesh::CreateMesh();
      meshes.push_back(mesh);
      const int level = i == 0 ? 0 : std::uniform_int_distribution<int>(1, 4)(rng);
      const float far = i % 5 == 0 ? 1000 : uniform(100, 600);
      tree->OctreeMesh(mesh, level, uniform(-100, 100), uniform(-60, 60), uniform(-80, 80),
                       uniform(0, 60), far);
    }
    for (int view = 0; view < 40; ++view) {
      Camera* cam = ViewCamera(uniform(-200, 200), uniform(-100, 100), uniform(-200, 200),
                               uniform(-60, 60), uniform(-180, 180));
      WalkScene(cam);
      const Expectation want = BruteForce(*tree, *cam);
      for (const Mesh* mesh : meshes) {
        if (std::ranges::count(want.doubtful, mesh) != 0) continue;
        const bool expect = std::ranges::count(want.shown, mesh) != 0;
        ASSERT_EQ(std::ranges::count(Camera::render_list, mesh), expect ? 1 : 0)
            << "scenario yaw " << s.yaw << ", view " << view;
        EXPECT_EQ(mesh->hide, 1);
        ++compared;
      }
      shown_total += static_cast<int>(want.shown.size());
      cam->FreeEntity();
    }
    tree->FreeEntity();
  }
  // The scenes must show a fair share and hide a fair share for the comparison to mean anything.
  EXPECT_GT(shown_total, compared / 20);
  EXPECT_LT(shown_total, compared * 19 / 20);
}

// The examples of the walk: the far distance gates sub-cells, the near distance the cell's own
// mesh, and the frustum everything below a cell out of view.
TEST_F(OctreeTest, WalkRules) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  Mesh* coarse = Mesh::CreateMesh();
  Mesh* fine = Mesh::CreateMesh();
  tree->OctreeMesh(coarse, 0, 0, 0, 0, 300, 1000);  // root: shown beyond 300
  tree->OctreeMesh(fine, 1, 10, 10, 10, 0, 1000);   // root sub-cell 7, centre (50, 50, 50)
  const struct {
    const char* what;
    float eye_z;  // camera on the z axis looking at the root's centre
    bool coarse, fine;
  } cases[] = {
      {"within near", -200, false, true},
      {"beyond near, within far", -500, true, true},
      {"beyond far: sub-cells skipped", -1200, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Camera* cam = ViewCamera(0, 0, c.eye_z, 0, 0);
    WalkScene(cam);
    EXPECT_EQ(Listed(coarse), c.coarse);
    EXPECT_EQ(Listed(fine), c.fine);
    cam->FreeEntity();
  }
  // An octree without width holds nothing and walks without trouble.
  OcTree* flat = OcTree::CreateOcTree(0, 10, 10);
  flat->OctreeMesh(Mesh::CreateMesh(), 1, 0, 0, 0, 0, 1000);
  WalkScene(ViewCamera(0, 0, -500, 0, 0));
  EXPECT_FALSE(flat->root.HasChildren());
  flat->FreeEntity();
  // Looking away: the root's sphere (radius 100 x sqrt 3 ~ 173) is behind the camera.
  Camera* away = ViewCamera(0, 0, -500, 0, 180);
  WalkScene(away);
  EXPECT_TRUE(Camera::render_list.empty());
  away->FreeEntity();
  tree->FreeEntity();
}

// Mirrored by a large negative scale on one axis, the cells span as much as unmirrored ones: a
// cell whose scaled extent reaches into the view stays.
TEST_F(OctreeTest, MirroredOctreeKeepsCellsThatReachIntoTheView) {
  OcTree* tree = OcTree::CreateOcTree(10, 10, 10);
  tree->ScaleEntity(-4, 1, 1);
  Mesh* mesh = Mesh::CreateMesh();
  tree->OctreeMesh(mesh, 0, 0, 0, 0, 0, 1000);
  // A camera at x = 70 looking along +z (90 degrees wide): the root's centre lies 28 units
  // outside the left plane, while its corner (40, 0, 10) lies 7 units inside.
  Camera* cam = ViewCamera(70, 0, -30, 0, 0);
  WalkScene(cam);
  EXPECT_TRUE(Listed(mesh));
  cam->FreeEntity();
  tree->FreeEntity();
}

// Instances shown for a pick or a collision pass are hidden again before the next render walk, so
// the walk does not also draw them through the scene tree.
TEST_F(OctreeTest, GatheredInstancesAreHiddenBeforeTheWalk) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  Mesh* instance = Mesh::CreateCube();
  tree->OctreeMesh(instance, 1, 10, 10, 10, 0, 1000);
  CollisionInfo* info = NewCollisionInfo({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
  info->line = CollLine{{50, 200, 50}, {0, -400, 0}};
  tree->TreeCheck(info);
  ASSERT_EQ(instance->hide, 0);
  // The camera looks away from the instance's cell: nothing may draw it.
  Camera* cam = ViewCamera(0, 0, -500, 0, 180);
  WalkScene(cam);
  EXPECT_EQ(instance->hide, 1);
  EXPECT_TRUE(tree->col_mesh_list.empty());
  EXPECT_FALSE(Listed(instance));
  DeleteCollisionInfo(info);
  cam->FreeEntity();
  tree->FreeEntity();
}

// A transparent block shown in three cells gives three copies for that camera, each at its cell;
// the next walk of the octree deletes them and takes them off the render list.
TEST_F(OctreeTest, TransparentBlocksAreDrawnThroughCopiesUntilTheNextWalk) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  tree->PositionEntity(0, 0, 400);
  Mesh* block = Mesh::CreateCube();
  block->EntityAlpha(0.5f);
  const float points[3][3] = {{10, 10, 10}, {-10, 10, 10}, {10, -10, -10}};
  for (const auto& p : points) tree->OctreeBlock(block, 1, p[0], p[1], p[2], 0, 1000);
  Camera* cam = ViewCamera(0, 0, 0, 0, 0);
  WalkScene(cam);
  ASSERT_EQ(tree->temp_mesh_list.size(), 3u);
  ASSERT_EQ(Camera::render_list.size(), 3u);
  // Far to near in the list; each copy in its cell's matrix, listing the block's surfaces.
  std::vector<std::vector<float>> placed;
  for (Mesh* copy : Camera::render_list) {
    EXPECT_EQ(copy->surf_list, block->surf_list);
    EXPECT_EQ(copy->brush.alpha, 0.5f);
    EXPECT_EQ(copy->mat.grid[0], 50);  // x axis scaled by the cell's half width
    placed.push_back({copy->mat.grid[12], copy->mat.grid[13], copy->mat.grid[14]});
    EXPECT_GT(copy->alpha_order, 0);
  }
  EXPECT_GE(Camera::render_list[0]->alpha_order, Camera::render_list[2]->alpha_order);
  std::ranges::sort(placed);
  EXPECT_EQ(placed, (std::vector<std::vector<float>>{{-50, 50, -450}, {50, -50, -350}, {50, 50, -450}}));

  // Freeing the block before the next walk leaves the copies' surfaces valid.
  block->FreeEntity();
  for (Mesh* copy : tree->temp_mesh_list) EXPECT_EQ(copy->surf_list.size(), 1u);
  tree->DrawTerrain(cam);
  EXPECT_TRUE(tree->temp_mesh_list.empty());
  EXPECT_TRUE(Camera::render_list.empty());  // the deleted copies left it
  cam->FreeEntity();
  tree->FreeEntity();
}

// The copies of a freed block keep its surfaces until the next walk; a surface freed meanwhile
// leaves them too (and their share), so it is deleted once, and no other mesh may take it while
// the copies' share owns it.
TEST_F(OctreeTest, SurfaceOfAFreedBlockHeldByCopiesIsFreedOnce) {
  OcTree* tree = OcTree::CreateOcTree(100, 100, 100);
  tree->PositionEntity(0, 0, 400);
  Mesh* block = Mesh::CreateCube();
  block->EntityAlpha(0.5f);
  tree->OctreeBlock(block, 1, 10, 10, 10, 0, 1000);
  Camera* cam = ViewCamera(0, 0, 0, 0, 0);
  WalkScene(cam);
  ASSERT_EQ(tree->temp_mesh_list.size(), 1u);
  Surface* surface = block->GetSurface(1);
  block->FreeEntity();

  Mesh* other = Mesh::CreateMesh();
  EXPECT_FALSE(other->ListSurface(surface, false)) << "owned by the copies' share";
  Mesh::FreeSurface(surface);
  EXPECT_TRUE(tree->temp_mesh_list[0]->surf_list.empty());
  tree->DrawTerrain(cam);  // deletes the copies and their share
  EXPECT_TRUE(tree->temp_mesh_list.empty());
  cam->FreeEntity();
  tree->FreeEntity();
}

TEST_F(OctreeTest, CommandsBuildAnOctreeScene) {
  OcTree* tree = commands::CreateOcTree(100, 100, 100, nullptr);
  Pivot* holder = commands::CreatePivot(nullptr);
  Mesh* instance = commands::CreateCube(holder);
  Mesh* block = commands::CreateCube(nullptr);
  commands::OctreeMesh(tree, instance, 1, 10, 10, 10, 0, 1000);
  commands::OctreeBlock(tree, block, 1, -10, -10, -10, 0, 1000);
  EXPECT_EQ(commands::GetParent(instance), tree);
  EXPECT_EQ(CellAt(*tree, {7})->mesh, instance);
  EXPECT_EQ(CellAt(*tree, {0})->mesh, block);
  EXPECT_EQ(CellAt(*tree, {0})->block, 1);
  Entity* copy = commands::CopyEntity(tree, holder);
  EXPECT_EQ(Terrain::terrain_list.size(), 2u);
  commands::FreeEntity(holder);  // and the copy under it
  EXPECT_EQ(Terrain::terrain_list.size(), 1u);
  (void)copy;
  commands::FreeEntity(block);
  commands::FreeEntity(tree);
}
