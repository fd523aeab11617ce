// Posing a real skinned B3D file against an independent skinning: the independent reader's scene
// (bone offsets, node transforms, animation channels whose key times are the file's frames) is
// skinned here by hand, and every posed triangle corner must match the engine's. The independent
// reader's z is the engine's command-frame z negated, which is the engine's stored z.
#ifdef LOADERS_HAVE_ASSIMP

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <cmath>
#include <map>

#include "engine/geometry/animation.h"
#include "loaders/loader_fixture.h"
#include "support/log_capture.h"

namespace {

using PoseOracleTest = LoaderTest;

template <typename Key>
const Key* KeyAt(const Key* keys, unsigned n, double frame) {
  for (unsigned i = 0; i < n; ++i)
    if (std::fabs(keys[i].mTime - frame) < 1e-6) return &keys[i];
  return nullptr;
}

// The node's local transform at a frame: its channel's keys where it has them, else its own.
aiMatrix4x4 LocalAt(const aiNode* node, const aiAnimation* anim, double frame) {
  if (anim)
    for (unsigned c = 0; c < anim->mNumChannels; ++c) {
      const aiNodeAnim* ch = anim->mChannels[c];
      if (ch->mNodeName != node->mName) continue;
      aiVector3D pos, scl(1, 1, 1);
      aiQuaternion rot;
      aiMatrix4x4 own = node->mTransformation;
      own.Decompose(scl, rot, pos);
      if (const auto* k = KeyAt(ch->mPositionKeys, ch->mNumPositionKeys, frame)) pos = k->mValue;
      if (const auto* k = KeyAt(ch->mRotationKeys, ch->mNumRotationKeys, frame)) rot = k->mValue;
      return aiMatrix4x4(aiVector3D(1, 1, 1), rot, pos);
    }
  return node->mTransformation;
}

void Globals(const aiNode* node, const aiMatrix4x4& parent, const aiAnimation* anim, double frame,
             std::map<std::string, aiMatrix4x4>& out) {
  const aiMatrix4x4 g = parent * LocalAt(node, anim, frame);
  out[node->mName.C_Str()] = g;
  for (unsigned i = 0; i < node->mNumChildren; ++i) Globals(node->mChildren[i], g, anim, frame, out);
}

const aiNode* NodeOfMesh(const aiNode* node, unsigned mesh) {
  for (unsigned i = 0; i < node->mNumMeshes; ++i)
    if (node->mMeshes[i] == mesh) return node;
  for (unsigned i = 0; i < node->mNumChildren; ++i)
    if (const aiNode* n = NodeOfMesh(node->mChildren[i], mesh)) return n;
  return nullptr;
}

// Skinned positions of mesh 0's vertices at a frame, in the mesh node's frame.
std::vector<aiVector3D> SkinnedAt(const aiScene* scene, double frame) {
  const aiMesh* mesh = scene->mMeshes[0];
  std::map<std::string, aiMatrix4x4> global;
  Globals(scene->mRootNode, aiMatrix4x4(), scene->mNumAnimations ? scene->mAnimations[0] : nullptr, frame, global);
  aiMatrix4x4 to_mesh = global.at(NodeOfMesh(scene->mRootNode, 0)->mName.C_Str());
  to_mesh.Inverse();
  std::vector<aiVector3D> out(mesh->mNumVertices, aiVector3D(0, 0, 0));
  for (unsigned b = 0; b < mesh->mNumBones; ++b) {
    const aiBone* bone = mesh->mBones[b];
    const aiMatrix4x4 skin = to_mesh * global.at(bone->mName.C_Str()) * bone->mOffsetMatrix;
    for (unsigned w = 0; w < bone->mNumWeights; ++w) {
      const aiVertexWeight& vw = bone->mWeights[w];
      out[vw.mVertexId] += (skin * mesh->mVertices[vw.mVertexId]) * vw.mWeight;
    }
  }
  return out;
}

TEST_F(PoseOracleTest, CharacterPosesMatchAnIndependentSkinning) {
  const std::string file = CharacterB3D();
  SKIP_WITHOUT(file);
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(file, 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  ASSERT_EQ(scene->mNumMeshes, 1u);
  const aiMesh* ref = scene->mMeshes[0];

  LogCapture quiet;  // the texture it names lies elsewhere
  Mesh* m = Mesh::LoadAnimMesh(file);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CountSurfaces(), 1);
  const Surface* base = m->GetSurface(1);
  ASSERT_EQ(static_cast<unsigned>(base->no_tris), ref->mNumFaces);

  for (int frame : {1, 30, 75, 120, 168, 220}) {
    SCOPED_TRACE(frame);
    Animation::AnimateMesh(m, static_cast<float>(frame), 0, 220);
    const Surface* posed = m->anim_surf_list.at(0);
    const std::vector<aiVector3D> expected = SkinnedAt(scene, frame);
    float worst = 0;
    for (unsigned t = 0; t < ref->mNumFaces; ++t) {
      const aiFace& face = ref->mFaces[t];
      ASSERT_EQ(face.mNumIndices, 3u);
      // Each corner of the independent face matches one corner of ours (winding may differ).
      for (unsigned c = 0; c < 3; ++c) {
        const aiVector3D& e = expected[face.mIndices[c]];
        float best = 1e9f;
        for (int k = 0; k < 3; ++k) {
          const size_t v = static_cast<size_t>(base->TriangleVertex(static_cast<int>(t), k)) * 3;
          const float dx = posed->vert_coords[v] - e.x, dy = posed->vert_coords[v + 1] - e.y,
                      dz = posed->vert_coords[v + 2] - e.z;
          best = std::min(best, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        worst = std::max(worst, best);
      }
    }
    EXPECT_LT(worst, 2e-3f);
  }
}

}  // namespace

#endif  // LOADERS_HAVE_ASSIMP
