// The procedural command set against the checked-in name lists: every listed name is a command
// of namespace api or waits on the pending list, and no command is missing or misspelt.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "binding/api.h"

namespace {

// Every command the binding defines; taking each one's address proves it exists.
#define API_COMMANDS(X) \
  X(ActionFadeTo) \
  X(ActionMoveBy) \
  X(ActionMoveTo) \
  X(ActionNewtonian) \
  X(ActionScaleTo) \
  X(ActionTintTo) \
  X(ActionTrackByDistance) \
  X(ActionTrackByPoint) \
  X(ActionTurnBy) \
  X(ActionTurnTo) \
  X(ActionVector) \
  X(AddAnimSeq) \
  X(AddMesh) \
  X(AddTriangle) \
  X(AddVertex) \
  X(AlignToVector) \
  X(AmbientLight) \
  X(AmbientShader) \
  X(AnimLength) \
  X(AnimSeq) \
  X(AnimTime) \
  X(Animate) \
  X(Animating) \
  X(AppendAction) \
  X(BackBufferToTex) \
  X(BrushAlpha) \
  X(BrushBlend) \
  X(BrushColor) \
  X(BrushCopy) \
  X(BrushFX) \
  X(BrushGLBlend) \
  X(BrushGLColor) \
  X(BrushShininess) \
  X(BrushTexture) \
  X(BufferToTex) \
  X(CameraClsColor) \
  X(CameraClsMode) \
  X(CameraFogColor) \
  X(CameraFogMode) \
  X(CameraFogRange) \
  X(CameraPick) \
  X(CameraProjMode) \
  X(CameraProject) \
  X(CameraRange) \
  X(CameraToTex) \
  X(CameraViewport) \
  X(CameraZoom) \
  X(ClearCollisions) \
  X(ClearSurface) \
  X(ClearTextureFilters) \
  X(ClearWorld) \
  X(CollisionEntity) \
  X(CollisionNX) \
  X(CollisionNY) \
  X(CollisionNZ) \
  X(CollisionSurface) \
  X(CollisionTime) \
  X(CollisionTriangle) \
  X(CollisionX) \
  X(CollisionY) \
  X(CollisionZ) \
  X(Collisions) \
  X(CopyEntity) \
  X(CopyMesh) \
  X(CountChildren) \
  X(CountCollisions) \
  X(CountSurfaces) \
  X(CountTriangles) \
  X(CountVertices) \
  X(CreateAnimationKeys) \
  X(CreateBone) \
  X(CreateBlob) \
  X(CreateBrush) \
  X(CreateCamera) \
  X(CreateCone) \
  X(CreateConstraint) \
  X(CreateCube) \
  X(CreateCylinder) \
  X(CreateFluid) \
  X(CreateGeosphere) \
  X(CreateLight) \
  X(CreateMatrix) \
  X(CreateMesh) \
  X(CreateOcTree) \
  X(CreateParticleEmitter) \
  X(CreatePivot) \
  X(CreatePlane) \
  X(CreateQuad) \
  X(CreateQuaternion) \
  X(CreateRigidBody) \
  X(CreateShader) \
  X(CreateShadow) \
  X(CreateSphere) \
  X(CreateSprite) \
  X(CreateStencil) \
  X(CreateSurface) \
  X(CreateTerrain) \
  X(CreateTexture) \
  X(CreateVoxelSprite) \
  X(DeltaPitch) \
  X(DeltaYaw) \
  X(DepthBufferToTex) \
  X(EmitterParticleFunction) \
  X(EmitterParticleLife) \
  X(EmitterParticleSpeed) \
  X(EmitterRate) \
  X(EmitterVariance) \
  X(EmitterVector) \
  X(EndAction) \
  X(EntityAlpha) \
  X(EntityBlend) \
  X(EntityBox) \
  X(EntityClass) \
  X(EntityCollided) \
  X(EntityColor) \
  X(EntityDistance) \
  X(EntityFX) \
  X(EntityInView) \
  X(EntityName) \
  X(EntityOrder) \
  X(EntityParent) \
  X(EntityPick) \
  X(EntityPickMode) \
  X(EntityPitch) \
  X(EntityRadius) \
  X(EntityRoll) \
  X(EntityScaleX) \
  X(EntityScaleY) \
  X(EntityScaleZ) \
  X(EntityShininess) \
  X(EntityTexture) \
  X(EntityType) \
  X(EntityVisible) \
  X(EntityX) \
  X(EntityY) \
  X(EntityYaw) \
  X(EntityZ) \
  X(ExtractAnimSeq) \
  X(FindChild) \
  X(FindSurface) \
  X(FitMesh) \
  X(FlipMesh) \
  X(FluidArray) \
  X(FluidFunction) \
  X(FluidThreshold) \
  X(FreeAction) \
  X(FreeBrush) \
  X(FreeEntity) \
  X(FreeShader) \
  X(FreeShadow) \
  X(FreeStencil) \
  X(FreeSurface) \
  X(FreeTexture) \
  X(GeosphereHeight) \
  X(GetBrushTexture) \
  X(GetChild) \
  X(GetEntityBrush) \
  X(GetEntityType) \
  X(GetMatElement) \
  X(GetParent) \
  X(GetSurface) \
  X(GetSurfaceBrush) \
  X(HandleSprite) \
  X(HideEntity) \
  X(LightColor) \
  X(LightConeAngles) \
  X(LightRange) \
  X(LinePick) \
  X(LoadAlphaTexture) \
  X(LoadAnimMesh) \
  X(LoadAnimSeq) \
  X(LoadAnimTexture) \
  X(LoadBrush) \
  X(LoadGeosphere) \
  X(LoadMaterial) \
  X(LoadMesh) \
  X(LoadShader) \
  X(LoadSprite) \
  X(LoadTerrain) \
  X(LoadTexture) \
  X(MeshCSG) \
  X(MeshCullRadius) \
  X(MeshDepth) \
  X(MeshHeight) \
  X(MeshWidth) \
  X(MeshesIntersect) \
  X(ModifyGeosphere) \
  X(ModifyTerrain) \
  X(MoveEntity) \
  X(NameEntity) \
  X(OctreeBlock) \
  X(OctreeMesh) \
  X(PaintEntity) \
  X(PaintMesh) \
  X(PaintSurface) \
  X(ParticleColor) \
  X(ParticleTrail) \
  X(ParticleVector) \
  X(PickedEntity) \
  X(PickedNX) \
  X(PickedNY) \
  X(PickedNZ) \
  X(PickedSurface) \
  X(PickedTime) \
  X(PickedTriangle) \
  X(PickedX) \
  X(PickedY) \
  X(PickedZ) \
  X(PointEntity) \
  X(PositionEntity) \
  X(PositionMesh) \
  X(PositionTexture) \
  X(ProjectedX) \
  X(ProjectedY) \
  X(ProjectedZ) \
  X(RenderWorld) \
  X(RepeatMesh) \
  X(ResetEntity) \
  X(ResetShadow) \
  X(RotateEntity) \
  X(RotateMesh) \
  X(RotateSprite) \
  X(RotateTexture) \
  X(ScaleEntity) \
  X(ScaleMesh) \
  X(ScaleSprite) \
  X(ScaleTexture) \
  X(SetAnimKey) \
  X(SetAnimTime) \
  X(SetCubeFace) \
  X(SetCubeMode) \
  X(SetFloat) \
  X(SetFloat2) \
  X(SetFloat3) \
  X(SetFloat4) \
  X(SetInteger) \
  X(SetInteger2) \
  X(SetInteger3) \
  X(SetInteger4) \
  X(ShadeEntity) \
  X(ShadeMesh) \
  X(ShadeSurface) \
  X(ShaderMaterial) \
  X(ShaderTexture) \
  X(ShadowColor) \
  X(ShowEntity) \
  X(SkinMesh) \
  X(SpriteRenderMode) \
  X(SpriteViewMode) \
  X(StencilAlpha) \
  X(StencilClsColor) \
  X(StencilClsMode) \
  X(StencilMesh) \
  X(StencilMode) \
  X(SurfaceCopy) \
  X(TFormNormal) \
  X(TFormPoint) \
  X(TFormVector) \
  X(TFormedX) \
  X(TFormedY) \
  X(TFormedZ) \
  X(TerrainHeight) \
  X(TerrainX) \
  X(TerrainY) \
  X(TerrainZ) \
  X(TexToBuffer) \
  X(TextureBlend) \
  X(TextureCoords) \
  X(TextureCopy) \
  X(TextureFilter) \
  X(TextureFlags) \
  X(TextureGLTexEnv) \
  X(TextureHeight) \
  X(TextureName) \
  X(TextureWidth) \
  X(TranslateEntity) \
  X(TriangleVertex) \
  X(TurnEntity) \
  X(UpdateNormals) \
  X(UpdateTexCoords) \
  X(UpdateWorld) \
  X(UseFloat) \
  X(UseFloat2) \
  X(UseFloat3) \
  X(UseFloat4) \
  X(UseInteger) \
  X(UseInteger2) \
  X(UseInteger3) \
  X(UseInteger4) \
  X(UseMatrix) \
  X(UseStencil) \
  X(UseSurface) \
  X(VectorPitch) \
  X(VectorYaw) \
  X(VertexAlpha) \
  X(VertexBlue) \
  X(VertexColor) \
  X(VertexCoords) \
  X(VertexGreen) \
  X(VertexNX) \
  X(VertexNY) \
  X(VertexNZ) \
  X(VertexNormal) \
  X(VertexRed) \
  X(VertexTexCoords) \
  X(VertexU) \
  X(VertexV) \
  X(VertexW) \
  X(VertexX) \
  X(VertexY) \
  X(VertexZ) \
  X(VoxelSpriteMaterial) \
  X(Wireframe) \
  // end

std::set<std::string> ReadNames(const std::string& file) {
  // Gathers the first word of each line of a name list into a std::set, which keeps the names
  // sorted and folds a name listed twice into one entry, so a repeated name in a file never fails
  // the test by itself.
  std::set<std::string> names;
  // BINDING_NAMES_DIR has to be defined when this test is compiled; it is the directory holding
  // both procedural_commands.txt and procedural_pending.txt.
  std::ifstream in(std::string(BINDING_NAMES_DIR) + "/" + file);
  // An unreadable file is reported here and then read as an empty set, so the checks in the test
  // below also fail, each defined command showing up as not listed.
  EXPECT_TRUE(in) << file;
  for (std::string line; std::getline(in, line);) {
    // Only a '#' in the first column marks a comment line; a '#' later in a line is dropped
    // anyway, since only the first word is kept: "CreateCube # later" gives "CreateCube".
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name;
    // operator>> skips leading blanks and stops at the next one, so whatever follows the name on
    // its line is ignored.
    words >> name;
    names.insert(name);
  }
  return names;
}

// Keeps three sets in step: the commands compiled into namespace api, the names in
// procedural_commands.txt and the names still waiting in procedural_pending.txt.
TEST(ProceduralCommands, EveryListedNameIsDefinedOrPending) {
// Each X(name) in API_COMMANDS becomes one entry: the stringised name and the address of
// api::name, so a command missing from or misspelt in namespace api stops this file from compiling
// instead of failing at run time.
#define NAME_OF(name) {#name, reinterpret_cast<const void*>(&api::name)},
  // A std::map built from a braced list keeps the first entry of a repeated key, so a command
  // entered twice in API_COMMANDS counts once.
  const std::map<std::string, const void*> defined = {API_COMMANDS(NAME_OF)};
#undef NAME_OF
  const std::set<std::string> listed = ReadNames("procedural_commands.txt");
  const std::set<std::string> pending = ReadNames("procedural_pending.txt");
  // A defined command must be in procedural_commands.txt and must no longer be in
  // procedural_pending.txt; implementing a command without taking it off the pending list fails
  // here.
  for (const auto& [name, address] : defined) {
    EXPECT_TRUE(listed.count(name)) << name << " is not a listed command";
    EXPECT_FALSE(pending.count(name)) << name << " is defined and still pending";
    EXPECT_NE(address, nullptr) << name;
  }
  // The pending list may only hold listed names, so a name dropped from procedural_commands.txt
  // cannot stay behind as pending.
  for (const std::string& name : pending) EXPECT_TRUE(listed.count(name)) << name << " pending but not listed";
  // Every listed name is either implemented or deferred on purpose; a misspelling in a list file
  // is caught here, and a misspelling in API_COMMANDS by the first loop.
  for (const std::string& name : listed)
    EXPECT_TRUE(defined.count(name) || pending.count(name)) << name << " is neither defined nor pending";
  // When the checks above pass, defined and pending share no name and together make up listed, so
  // the sizes add up: with 5 listed names, 3 defined plus 2 pending. This line gives one summary
  // count next to the name-by-name failures.
  EXPECT_EQ(defined.size() + pending.size(), listed.size());
}

}  // namespace
