// Bones: creation for a mesh (which makes a static mesh bone-animated), bone numbering, copies
// of bones and of meshes with bones, and freeing bones in either order with their mesh.
#include "engine/geometry/bone.h"

#include <gtest/gtest.h>

#include "engine/geometry/animation.h"
#include "geometry/anim_fixture.h"

namespace {

// An empty subclass, so these tests run with SceneTest's setup under their own suite name.
class BoneTest : public SceneTest {};

// The surfaces have 4 and 6 vertices, so arrays sized per surface show whether each animated twin
// matches its own surface rather than the other one.
Mesh* FourAndSixVertexMesh() {
  return MeshWithSurfaces({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                           {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 0, 1}, {2, 1, 1}}});
}

TEST_F(BoneTest, FirstBoneMakesAStaticMeshBoneAnimated) {
  Mesh* m = FourAndSixVertexMesh();
  // The last frame of sequence 0 is set to a nonzero value so the test can see that creating the
  // first bone resets it to 0.
  m->anim_seqs_last[0] = 7;
  // Moving the mesh makes its matrix differ from identity, so matching b->mat against m->mat shows
  // that the bone takes its parent's world matrix.
  m->PositionEntity(1, 2, 3);
  Bone* b = m->CreateBone(m);

  EXPECT_EQ(b->class_name, "Bone");
  EXPECT_EQ(b->GetParent(), m);
  EXPECT_TRUE(Contains(Entity::entity_list, b));
  ASSERT_EQ(m->bones.size(), 1u);
  EXPECT_EQ(m->bones[0], b);
  ExpectMatrixNear(b->mat, m->mat);
  ExpectMatrixNear(b->inv_mat, Matrix());
  EXPECT_EQ(b->keys->frames, 0);
  EXPECT_TRUE(b->keys->flags.empty());

  EXPECT_EQ(m->anim, 1);
  EXPECT_EQ(m->anim_render, 1);
  EXPECT_EQ(m->anim_seqs_first[0], 0);
  EXPECT_EQ(m->anim_seqs_last[0], 0);
  ASSERT_EQ(m->anim_surf_list.size(), 2u);
  // The expected lengths of the bone-number and weight arrays are each one more than the surface's
  // vertex count: 4 gives 5 and 6 gives 7.
  const size_t sizes[] = {5, 7};
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const Surface* twin = m->anim_surf_list[k];
    EXPECT_EQ(twin->no_verts, m->surf_list[k]->no_verts);
    EXPECT_EQ(twin->vert_coords, m->surf_list[k]->vert_coords);
    for (const auto* a :
         {&twin->vert_bone1_no, &twin->vert_bone2_no, &twin->vert_bone3_no, &twin->vert_bone4_no})
      EXPECT_EQ(*a, std::vector<int>(sizes[k], 0));
    for (const auto* a :
         {&twin->vert_weight1, &twin->vert_weight2, &twin->vert_weight3, &twin->vert_weight4})
      EXPECT_EQ(*a, std::vector<float>(sizes[k], 0.0f));
  }

  Bone* second = m->CreateBone(b);
  EXPECT_EQ(m->anim_surf_list.size(), 2u) << "only the first bone adds animated surfaces";
  EXPECT_EQ(second->GetParent(), b);

  // This mesh is already vertex-animated through AddAnimSeq, and the test expects it to keep anim
  // at 2 after its first bone while still listing the bone.
  Mesh* vertex_animated = FourAndSixVertexMesh();
  vertex_animated->AddAnimSeq(10);
  vertex_animated->CreateBone(vertex_animated);
  EXPECT_EQ(vertex_animated->anim, 2);
  EXPECT_EQ(vertex_animated->bones.size(), 1u);

  // With a null parent, the bone is expected to hang under the root entity with an identity
  // matrix.
  Bone* loose = m->CreateBone(nullptr);
  EXPECT_EQ(loose->GetParent(), nullptr);
  EXPECT_TRUE(Contains(Global::root_ent->child_list, loose));
  ExpectMatrixNear(loose->mat, Matrix());
}

TEST_F(BoneTest, BoneNumbersFollowTheOrderOfCreation) {
  Mesh* m = MeshWithSurfaces({{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}});
  Bone* bones[3];
  for (int k = 0; k < 3; ++k) {
    bones[k] = m->CreateBone(m);
    // Bone k is moved by 10 * (k + 1) along x, giving offsets of 10, 20 and 30.
    bones[k]->tform_mat.LoadIdentity();
    bones[k]->tform_mat.Translate(static_cast<float>(10 * (k + 1)), 0, 0);
  }
  Surface* twin = m->anim_surf_list[0];
  // Vertex v is bound fully to bone number v + 1, so numbering starts at 1 in creation order:
  // vertex 0 ends at x = 11, and vertex 2 ends at x = 31.
  for (int v = 0; v < 3; ++v) Bind(twin, v, {{v + 1, 1.0f}});
  Animation::VertexDeform(m);
  for (int v = 0; v < 3; ++v) ExpectVertex(twin, v, 1 + 10.0f * (v + 1), 0, 0);
}

TEST_F(BoneTest, CopiedBoneIsVisibleKeepsItsOrderAndOwnsItsKeys) {
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}}});
  Bone* b = KeyedBone(m, m, 4);
  PositionKey(b, 2, 1, 2, 3);
  b->NameEntity("hip");
  // Some of this state carries over to the copy and some does not: name, order, n_px, kqw and
  // inv_mat carry over, while hide is expected to be 0 and rotmat identity, even though b is
  // hidden and turned.
  b->EntityOrder(3);
  b->HideEntity();
  b->RotateEntity(0, 45, 0);
  b->n_px = 7;
  b->kqw = 0.5f;
  b->inv_mat.Translate(1, 0, 0);
  Pivot* under = Pivot::CreatePivot(b);
  under->NameEntity("tip");

  Pivot* host = Pivot::CreatePivot(nullptr);
  host->PositionEntity(5, 0, 0);
  Bone* c = b->CopyEntity(host);
  EXPECT_EQ(c->GetParent(), host);
  EXPECT_EQ(c->name, "hip");
  EXPECT_EQ(c->class_name, "Bone");
  EXPECT_EQ(c->order, 3);
  EXPECT_EQ(c->hide, 0);
  ExpectMatrixNear(c->rotmat, Matrix());
  EXPECT_EQ(c->n_px, 7);
  EXPECT_EQ(c->kqw, 0.5f);
  ExpectMatrixNear(c->inv_mat, b->inv_mat);
  // The expected world matrix is host's matrix times b's.
  Matrix want = host->mat;
  want.Multiply(&b->mat);
  ExpectMatrixNear(c->mat, want);
  ASSERT_NE(c->keys, nullptr);
  EXPECT_NE(c->keys.get(), b->keys.get());
  EXPECT_EQ(c->keys->frames, 4);
  EXPECT_EQ(c->keys->px, b->keys->px);
  ASSERT_EQ(c->CountChildren(), 1);
  EXPECT_EQ(c->GetChild(1)->name, "tip");
  EXPECT_TRUE(m->bones.size() == 1u) << "a bone copied alone joins no mesh";

  // PositionKey set px[2] to 1, so the copy keeps 1 only if its key arrays are separate from b's.
  b->keys->px[2] = 99;
  EXPECT_EQ(c->keys->px[2], 1) << "the copy has its own keys";
}

TEST_F(BoneTest, MeshCopyListsAndSkinsWithItsOwnBones) {
  Mesh* m = MeshWithSurfaces({{{1, 0, 0}}});
  Bone* hip = m->CreateBone(m);
  Bone* knee = m->CreateBone(hip);
  // Vertex 0 is bound fully to bone 2, the knee.
  Bind(m->anim_surf_list[0], 0, {{2, 1.0f}});
  Mesh* copy = m->CopyEntity(nullptr);
  ASSERT_EQ(copy->bones.size(), 2u);
  EXPECT_NE(copy->bones[0], hip);
  EXPECT_EQ(copy->bones[1]->GetParent(), copy->bones[0]);

  // The two knees are moved in opposite directions, so y = 4 shows that the copy deforms only with
  // its own bones.
  copy->bones[1]->tform_mat.Translate(0, 4, 0);
  knee->tform_mat.Translate(0, -4, 0);
  Animation::VertexDeform(copy);
  ExpectVertex(copy->anim_surf_list[0], 0, 1, 4, 0);

  m->FreeEntity();
  Animation::VertexDeform(copy);  // the copy's bones outlive the source
  ExpectVertex(copy->anim_surf_list[0], 0, 1, 4, 0);
}

TEST_F(BoneTest, FreedBonesLeaveANullAndKeepTheOtherNumbers) {
  Mesh* m = MeshWithSurfaces({{{1, 0, 0}, {2, 0, 0}}});
  Bone* a = KeyedBone(m, m, 10);
  Bone* b = KeyedBone(m, a, 10);
  // This pivot is a child of b and is freed along with it, which is why the entity count drops by
  // 2.
  Pivot::CreatePivot(b);
  Bone* c = KeyedBone(m, m, 10);
  // Bone c's frame-0 key lifts y by 3, so vertex 1 goes from (2, 0, 0) to (2, 3, 0).
  PositionKey(c, 0, 0, 3, 0);
  Bind(m->anim_surf_list[0], 0, {{2, 1.0f}});
  Bind(m->anim_surf_list[0], 1, {{3, 1.0f}});
  const size_t before = Entity::entity_list.size();

  b->FreeEntity();  // and the pivot below it
  EXPECT_EQ(Entity::entity_list.size(), before - 2);
  ASSERT_EQ(m->bones.size(), 3u);
  EXPECT_EQ(m->bones[0], a);
  // The freed bone's slot becomes null instead of being removed, so c keeps number 3 and its
  // binding still applies.
  EXPECT_EQ(m->bones[1], nullptr);
  EXPECT_EQ(m->bones[2], c);

  // Posing skips the freed bone; its vertex keeps its place, bone 3 still moves its own.
  Animation::AnimateMesh(m, 0, 0, 10);
  ExpectVertex(m->anim_surf_list[0], 0, 1, 0, 0);
  ExpectVertex(m->anim_surf_list[0], 1, 2, 3, 0);
}

TEST_F(BoneTest, BonesHungOutsideTheirMeshSurviveEitherOrderOfFreeing) {
  // Under ASan a dangling bone list or owner shows here.
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}}});
  Pivot* elsewhere = Pivot::CreatePivot(nullptr);
  // The bone is parented to a pivot outside the mesh; the mesh is freed first, then the bone.
  Bone* outside = m->CreateBone(elsewhere);
  m->FreeEntity();
  outside->FreeEntity();

  Mesh* m2 = MeshWithSurfaces({{{0, 0, 0}}});
  Bone* outside2 = m2->CreateBone(nullptr);
  // This time the bone is freed first, and animating the mesh must cope with the null slot it
  // leaves.
  outside2->FreeEntity();
  EXPECT_EQ(m2->bones, std::vector<Bone*>{nullptr});
  Animation::AnimateMesh(m2, 0, 0, 0);
  Animation::AnimateMesh3(m2);
}

TEST_F(BoneTest, BoneListedByAReaderIsUnlistedThroughItsAncestors) {
  Mesh* m = MeshWithSurfaces({{{0, 0, 0}}});
  Pivot* node = Pivot::CreatePivot(m);
  Bone* b = new Bone();  // as a model reader builds it: listed by hand, hung in the hierarchy
  b->class_name = "Bone";
  b->AddParent(node);
  Entity::entity_list.push_back(b);
  m->bones.push_back(b);
  // The bone's slot is expected to become null even though it was listed by hand, with m reached
  // only through node.
  b->FreeEntity();
  EXPECT_EQ(m->bones, std::vector<Bone*>{nullptr});
}

}  // namespace
