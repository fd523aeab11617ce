// Mesh record: creation, surfaces, deep copies, geometry copies, repeats that share surfaces
// (freed in either order), release, and the choice of model reader by file ending.
#include "engine/geometry/mesh.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/geometry/surface.h"
#include "scene/scene_fixture.h"

namespace {

// Adds nothing to SceneTest, so each test here runs inside that fixture's scene setup and
// teardown.
class MeshTest : public SceneTest {};

// A mesh with two surfaces: a triangle and a quad (two triangles), painted differently.
Mesh* TwoSurfaceMesh(Entity* parent = nullptr) {
  Mesh* m = Mesh::CreateMesh(parent);
  Surface* a = m->CreateSurface();
  a->AddVertex(0, 0, 0);
  a->AddVertex(0, 1, 0);
  a->AddVertex(1, 0, 0);
  a->AddTriangle(0, 1, 2);
  Surface* b = m->CreateSurface();
  // i % 2 gives x and i / 2 gives y, so vertices 0 to 3 are (0,0), (1,0), (0,1) and (1,1) at z 5;
  // triangles 0-2-3 and 0-3-1 cover that square.
  for (int i = 0; i < 4; ++i) b->AddVertex(static_cast<float>(i % 2), static_cast<float>(i / 2), 5);
  b->AddTriangle(0, 2, 3);
  b->AddTriangle(0, 3, 1);
  // A red of 0.5 makes this brush differ from surface a's, so CopyMesh keeps the two surfaces
  // apart until a test sets red to 1.0.
  b->brush->red = 0.5f;
  return m;
}

TEST_F(MeshTest, CreateMeshDefaultsAndRegistration) {
  Mesh* top = Mesh::CreateMesh();
  EXPECT_EQ(top->class_name, "Mesh");
  EXPECT_EQ(top->GetParent(), nullptr);
  EXPECT_TRUE(Contains(Global::root_ent->child_list, top));
  EXPECT_TRUE(Contains(Entity::entity_list, top));
  EXPECT_EQ(top->CountSurfaces(), 0);
  EXPECT_EQ(top->reset_bounds, 1);
  EXPECT_EQ(top->reset_col_tree, 0);
  EXPECT_EQ(top->col_tree, nullptr);
  // Indices 0, 5, 10 and 15 are the ones where i % 5 == 0, so mat_sp starts as the identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(top->mat_sp.grid[i], i % 5 == 0 ? 1.0f : 0.0f);

  top->PositionEntity(1, 2, 3);
  Mesh* child = Mesh::CreateMesh(top);
  EXPECT_EQ(child->GetParent(), top);
  // The parent sits at z 3 and the child at its origin, so the child's world z is 3, which the
  // matrix holds negated in element 14.
  EXPECT_EQ(child->mat.grid[14], -3.0f) << "the world matrix follows the parent";
}

TEST_F(MeshTest, SurfacesAreNumberedFromOneAndTakeBrushCopies) {
  Mesh* m = Mesh::CreateMesh();
  Brush* brush = Brush::CreateBrush(255, 0, 0);
  Surface* first = m->CreateSurface();
  // Clearing both flags first shows that the next CreateSurface is what sets them again.
  m->reset_bounds = m->reset_col_tree = 0;
  Surface* second = m->CreateSurface(brush);
  EXPECT_EQ(m->reset_bounds, 1);
  EXPECT_EQ(m->reset_col_tree, 1);
  EXPECT_EQ(m->CountSurfaces(), 2);
  EXPECT_EQ(m->GetSurface(1), first);
  EXPECT_EQ(m->GetSurface(2), second);
  // Surfaces are numbered 1 to CountSurfaces; 0, one past the end and negative numbers give null.
  EXPECT_EQ(m->GetSurface(0), nullptr);
  EXPECT_EQ(m->GetSurface(3), nullptr);
  EXPECT_EQ(m->GetSurface(-1), nullptr);
  EXPECT_NE(second->brush, brush);
  brush->BrushColor(0, 255, 0);
  // Brush colours given from 0 to 255 are stored from 0 to 1, so the 255 red reads back as 1.0.
  EXPECT_EQ(second->brush->red, 1.0f) << "later changes to the caller's brush do not reach it";
  EXPECT_EQ(second->brush->green, 0.0f);
  Brush::FreeBrush(brush);
}

TEST_F(MeshTest, CopyEntityCopiesSettingsSurfacesAndChildren) {
  Mesh* src = TwoSurfaceMesh();
  src->PositionEntity(4, 0, 0);
  src->NameEntity("crate");
  src->HideEntity();
  src->collision_type = 3;
  // The source is put on its collision type's list and on the pick list by hand, and the copy is
  // expected to join both.
  CollisionPair::ent_lists[3].push_back(src);
  src->pick_mode = 2;
  Picker::pick_list.push_back(src);
  src->brush.blend_src = 7;
  src->GetSurface(1)->vert_bone1_no.assign(3, 1);
  src->GetSurface(1)->alpha_enable = 1;
  // Building the source's tree now lets the test show that the copy does not take it over.
  src->TreeCheck();
  Mesh* kid = Mesh::CreateMesh(src);
  kid->NameEntity("kid");

  Entity* parent = Pivot::CreatePivot(nullptr);
  parent->PositionEntity(0, 10, 0);
  Mesh* copy = src->CopyEntity(parent);
  EXPECT_EQ(copy->name, "crate");
  EXPECT_EQ(copy->hide, 0) << "a copy is visible even when the source is hidden";
  EXPECT_EQ(copy->GetParent(), parent);
  EXPECT_TRUE(Contains(Entity::entity_list, copy));
  EXPECT_TRUE(Contains(CollisionPair::ent_lists[3], copy));
  EXPECT_TRUE(Contains(Picker::pick_list, copy));
  EXPECT_EQ(copy->brush.blend_src, 7);
  // The copy's world position is the parent's (0, 10, 0) plus the source's local x of 4, so
  // elements 12 and 13 read 4 and 10.
  EXPECT_FLOAT_EQ(copy->mat.grid[12], 4.0f);
  EXPECT_FLOAT_EQ(copy->mat.grid[13], 10.0f);
  ASSERT_EQ(copy->CountChildren(), 1);
  EXPECT_EQ(copy->GetChild(1)->name, "kid");

  ASSERT_EQ(copy->CountSurfaces(), 2);
  for (int i = 1; i <= 2; ++i) {
    Surface* a = src->GetSurface(i);
    Surface* b = copy->GetSurface(i);
    EXPECT_NE(a, b);
    EXPECT_NE(a->brush, b->brush);
    EXPECT_EQ(a->vert_coords, b->vert_coords);
    EXPECT_EQ(a->tris, b->tris);
    EXPECT_EQ(b->reset_vbo, -1);
  }
  EXPECT_TRUE(copy->GetSurface(1)->vert_bone1_no.empty()) << "bone bindings stay behind";
  EXPECT_EQ(copy->GetSurface(1)->alpha_enable, 0);
  EXPECT_EQ(copy->GetSurface(2)->brush->red, 0.5f);
  // The copy builds a tree of its own instead of sharing the source's.
  EXPECT_NE(src->col_tree, nullptr);
  EXPECT_EQ(copy->col_tree, nullptr);
  EXPECT_EQ(copy->reset_col_tree, 1);
  // Freeing the source before the copy's TreeCheck shows that the copy's surfaces and tree do not
  // depend on it.
  src->FreeEntity();
  copy->TreeCheck();
  EXPECT_NE(copy->col_tree, nullptr);
}

// Both meshes carry anim_list 1 and sit on animate_list, but only one has anim_update set, and
// that alone decides whether the copy joins.
TEST_F(MeshTest, CopyEntityJoinsAnimateListOnlyWhenRunning) {
  Mesh* running = Mesh::CreateMesh();
  running->anim_update = 1;
  running->anim_list = 1;
  Entity::animate_list.push_back(running);
  Mesh* stopped = Mesh::CreateMesh();
  stopped->anim_list = 1;  // animated once, stopped since
  Entity::animate_list.push_back(stopped);

  Mesh* a = running->CopyEntity(nullptr);
  Mesh* b = stopped->CopyEntity(nullptr);
  EXPECT_TRUE(Contains(Entity::animate_list, a));
  EXPECT_EQ(a->anim_list, 1);
  EXPECT_FALSE(Contains(Entity::animate_list, b));
  EXPECT_EQ(b->anim_list, 0) << "the flag says the copy is on the list only when it is";
}

TEST_F(MeshTest, CopyMeshMergesSurfacesWithEqualBrushes) {
  Mesh* src = TwoSurfaceMesh();
  src->NameEntity("src");
  Mesh* kid = Mesh::CreateMesh(src);
  (void)kid;
  Mesh* distinct = src->CopyMesh(nullptr);
  // While the brushes differ, each source surface gives its own surface; the copy takes neither
  // the name nor the child.
  EXPECT_EQ(distinct->CountSurfaces(), 2);
  EXPECT_EQ(distinct->name, "");
  EXPECT_EQ(distinct->CountChildren(), 0);

  src->GetSurface(2)->brush->red = 1.0f;  // now both brushes compare equal
  src->CreateSurface();                     // empty: skipped
  Mesh* merged = src->CopyMesh(nullptr);
  // Surface a brings 3 vertices and 1 triangle, b brings 4 and 2, and the empty surface nothing: 7
  // vertices and 3 triangles in all.
  ASSERT_EQ(merged->CountSurfaces(), 1);
  Surface* s = merged->GetSurface(1);
  EXPECT_EQ(s->CountVertices(), 7);
  EXPECT_EQ(s->CountTriangles(), 3);
  // b's indices are shifted by a's 3 vertices, so 0-2-3 becomes 3-5-6 and 0-3-1 becomes 3-6-4;
  // merged vertex 4 is b's vertex 1, at z 5.
  EXPECT_EQ(s->TriangleVertex(1, 0), 3 + 0);
  EXPECT_EQ(s->TriangleVertex(1, 1), 3 + 2);
  EXPECT_EQ(s->TriangleVertex(2, 2), 3 + 1);
  EXPECT_EQ(s->VertexZ(4), 5.0f);
}

TEST_F(MeshTest, RepeatSharesSurfacesAndSurvivesEitherFreeOrder) {
  // Both free orders are run, since either mesh may be the one left holding the shared surfaces.
  for (bool source_first : {true, false}) {
    SCOPED_TRACE(source_first ? "source freed first" : "repeat freed first");
    Mesh* src = TwoSurfaceMesh();
    src->NameEntity("tower");
    src->collision_type = 2;
    CollisionPair::ent_lists[2].push_back(src);
    src->anim_mode = 1;
    Mesh* rep = src->RepeatMesh(nullptr);
    // A repeat reports -1 surfaces even though its surf_list is the source's.
    EXPECT_EQ(rep->CountSurfaces(), -1);
    EXPECT_EQ(rep->name, "tower");
    EXPECT_EQ(rep->anim_render, 1);
    EXPECT_EQ(rep->surf_list, src->surf_list);
    EXPECT_TRUE(Contains(CollisionPair::ent_lists[2], rep));
    EXPECT_FALSE(Contains(Entity::animate_list, rep));
    ASSERT_NE(src->col_tree, nullptr) << "repeating builds the source's tree";
    EXPECT_EQ(rep->col_tree, src->col_tree);

    // Rebuilding the source's tree must not pull the tree from under the repeat.
    src->GetSurface(1)->VertexCoords(0, -1, 0, 0);
    src->reset_col_tree = 1;
    src->TreeCheck();

    Mesh* first = source_first ? src : rep;
    Mesh* second = source_first ? rep : src;
    first->FreeEntity();
    // The survivor still reads its surfaces (ASan reports any freed one).
    float sum = 0;
    for (Surface* s : second->surf_list)
      for (int v = 0; v < s->CountVertices(); ++v) sum += s->VertexX(v);
    EXPECT_EQ(sum, 2.0f);  // -1 + 0 + 1, then 0 + 1 + 0 + 1
    EXPECT_EQ(second->surf_list.size(), 2u);
    // After the other mesh is gone, the survivor can still build a tree from the shared surfaces.
    second->TreeCheck();
    EXPECT_NE(second->col_tree, nullptr);
    second->FreeEntity();
  }
}

TEST_F(MeshTest, RepeatOfARepeatAndFreeingWithChildren) {
  Mesh* src = TwoSurfaceMesh();
  Mesh* rep = src->RepeatMesh(nullptr);
  Mesh* rep2 = rep->RepeatMesh(src);  // a repeat hung under its source
  // A repeat of a repeat still shares the source's surface list.
  EXPECT_EQ(rep2->surf_list, src->surf_list);
  src->FreeEntity();  // frees rep2 with it
  EXPECT_EQ(rep->GetSurface(2)->CountTriangles(), 2);
  // Only rep is left, and it still reads b's two triangles after its source has gone.
  EXPECT_EQ(Entity::entity_list.size(), 1u);
}

TEST_F(MeshTest, RepeatOfAnimatedMeshBakesFramesOfTheFirstSequence) {
  Mesh* src = TwoSurfaceMesh();
  for (Surface* s : src->surf_list) {
    // Each twin copies a surface's vertex count and coordinates, so this frame set equals the rest
    // pose; it stays in the mesh's list.
    Surface* twin = new Surface();
    twin->no_verts = s->no_verts;
    twin->vert_coords = s->vert_coords;
    src->anim_surf_list.push_back(twin);
  }
  src->anim = 1;
  src->anim_seqs_first = {0};
  src->anim_seqs_last = {9};
  // anim 1 with one sequence from frame 0 to 9 makes RepeatMesh bake ten frames, after which both
  // meshes show anim 64.
  Mesh* rep = src->RepeatMesh(nullptr);
  EXPECT_EQ(src->anim, 64);
  EXPECT_EQ(rep->anim, 64);
  EXPECT_EQ(src->anim_surf_list.size(), 20u) << "ten frames of two surfaces";
  EXPECT_EQ(rep->anim_surf_list, src->anim_surf_list);
  // Baked entries run two per frame, so index 3 is the second surface of the second frame, and it
  // matches surface 2 because the twins copy the rest pose.
  EXPECT_EQ(rep->anim_surf_list[3]->vert_coords, src->GetSurface(2)->vert_coords);
  EXPECT_EQ(rep->FirstFrameSet(), std::vector<Surface*>(src->anim_surf_list.begin(), src->anim_surf_list.begin() + 2));

  // A second repeat of the baked mesh shares the baked list.
  Mesh* rep2 = src->RepeatMesh(nullptr);
  EXPECT_EQ(rep2->anim_surf_list, src->anim_surf_list);

  Mesh* empty_seq = TwoSurfaceMesh();
  empty_seq->anim = 2;
  // A first frame of 5 past a last frame of 4 makes the sequence empty: nothing is baked, yet anim
  // still becomes 64.
  empty_seq->anim_seqs_first = {5};
  empty_seq->anim_seqs_last = {4};
  Mesh* rep3 = empty_seq->RepeatMesh(nullptr);
  EXPECT_EQ(rep3->anim, 64);
  EXPECT_TRUE(rep3->anim_surf_list.empty());
  EXPECT_TRUE(empty_seq->anim_surf_list.empty());
}

TEST_F(MeshTest, FreeingReleasesSurfacesAReaderPutStraightIntoTheLists) {
  // Under ASan a leak or a double free here fails the run.
  Mesh* m = Mesh::CreateMesh();
  m->CreateSurface();
  Surface* loose = new Surface();
  m->surf_list.push_back(loose);
  m->anim_surf_list.push_back(new Surface());
  // The count is raised by hand for the surface pushed straight into surf_list, as a reader
  // filling the lists itself has to do.
  ++m->no_surfs;
  // A tree is built over these surfaces so that FreeEntity has one to release as well.
  m->TreeCheck();
  m->FreeEntity();
  EXPECT_TRUE(Entity::entity_list.empty());
}

// ---- Loader dispatch ----

std::string g_called;

template <char Tag>
Mesh* FakeReader(const std::string& file, Entity* parent) {
  // Records the reader's tag and the file, such as "b:a.b3d", so a test can see which reader ran.
  g_called = std::string(1, Tag) + ":" + file;
  if (file.find("missing") != std::string::npos) return nullptr;
  // A two-level hierarchy: a root mesh at x 10 with a child mesh moved up by 2.
  Mesh* root = Mesh::CreateMesh(parent);
  root->PositionEntity(10, 0, 0);
  Surface* s = root->CreateSurface();
  s->AddVertex(0, 0, 1);
  s->AddVertex(1, 0, 1);
  s->AddVertex(0, 1, 1);
  s->AddTriangle(0, 1, 2);
  Mesh* child = Mesh::CreateMesh(root);
  child->PositionEntity(0, 2, 0);
  Surface* c = child->CreateSurface();
  c->AddVertex(0, 0, 0);
  c->AddVertex(1, 0, 0);
  c->AddVertex(0, 1, 0);
  c->AddTriangle(0, 1, 2);
  // A red of 0.25 keeps the child's brush unlike the root's, so LoadMesh gives two surfaces.
  c->brush->red = 0.25f;
  return root;
}

class MeshLoadTest : public MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    // The real readers are saved before the fakes go in and are restored in TearDown, so the fakes
    // do not outlast this fixture.
    saved_ = Mesh::readers;
    Mesh::readers.b3d = FakeReader<'b'>;
    Mesh::readers.md2 = FakeReader<'m'>;
    Mesh::readers.three_ds = FakeReader<'3'>;
    Mesh::readers.x = FakeReader<'x'>;
  }
  void TearDown() override {
    Mesh::readers = saved_;
    MeshTest::TearDown();
  }
  Mesh::Readers saved_;
};

TEST_F(MeshLoadTest, AnimMeshChoosesReaderByExactEnding) {
  // Only the lowercase endings .3ds and .md2 pick their own readers; upper case, .x, a name too
  // short for an ending and the empty name all fall to the b3d reader.
  const struct {
    const char* file;
    const char* want;
  } cases[] = {
      {"a.3ds", "3:a.3ds"}, {"a.md2", "m:a.md2"}, {"a.b3d", "b:a.b3d"},
      {"a.3DS", "b:a.3DS"}, {"a.x", "b:a.x"},     {"ds", "b:ds"},
      {"", "b:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    g_called.clear();
    Mesh* m = Mesh::LoadAnimMesh(c.file);
    EXPECT_EQ(g_called, c.want);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->CountChildren(), 1) << "the hierarchy comes back as the reader made it";
    m->FreeEntity();
  }
  // A reader that returns null makes LoadAnimMesh return null.
  EXPECT_EQ(Mesh::LoadAnimMesh("missing.b3d"), nullptr);
  Mesh::readers.md2 = nullptr;
  EXPECT_EQ(Mesh::LoadAnimMesh("gone.md2"), nullptr) << "no reader installed: no mesh";
}

TEST_F(MeshLoadTest, LoadMeshCollapsesTheHierarchyIntoOneStaticMesh) {
  Entity* parent = Pivot::CreatePivot(nullptr);
  g_called.clear();
  Mesh* m = Mesh::LoadMesh("model.b3d", parent);
  EXPECT_EQ(g_called, "b:model.b3d");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->class_name, "Mesh");
  EXPECT_EQ(m->GetParent(), parent);
  EXPECT_EQ(m->CountChildren(), 0);
  ASSERT_EQ(m->CountSurfaces(), 2) << "the two brushes differ";
  Surface* root_part = m->GetSurface(1);
  Surface* child_part = m->GetSurface(2);
  // The root's vertex 1, at local x 1, lands at world x 11 under the root's x of 10.
  EXPECT_FLOAT_EQ(root_part->VertexX(1), 11.0f);
  EXPECT_FLOAT_EQ(root_part->VertexZ(0), 1.0f);
  // The child sits at (10, 2, 0) in world space, so its vertex 0 lands at x 10 and its vertex 2,
  // at local y 1, lands at y 3.
  EXPECT_FLOAT_EQ(child_part->VertexX(0), 10.0f);
  EXPECT_FLOAT_EQ(child_part->VertexY(2), 3.0f);
  // Only the parent pivot and the collapsed mesh remain: the loaded hierarchy is gone.
  EXPECT_EQ(Entity::entity_list.size(), 2u);

  for (const char* file : {"m.3ds", "m.x"}) {
    g_called.clear();
    Mesh* direct = Mesh::LoadMesh(file);
    // file[2] is '3' for "m.3ds" and 'x' for "m.x"; unlike LoadAnimMesh, LoadMesh sends .x to the
    // x reader.
    EXPECT_EQ(g_called, std::string(file[2] == '3' ? "3:" : "x:") + file);
    // The child still present shows that the result of these readers is returned without being
    // collapsed.
    EXPECT_EQ(direct->CountChildren(), 1) << "readers of static formats are used as they are";
  }
  EXPECT_EQ(Mesh::LoadMesh("missing.b3d"), nullptr);
}

}  // namespace
