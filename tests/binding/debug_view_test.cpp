// The debug view on the GL context: the lines its pages hand to the overlay text, the browser's
// keys (emitted through the framework, no window), its overlay meshes and the projected marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "binding/api.h"
#include "binding/debug.h"
#include "binding_fixture.h"
#include "engine/commands/commands.h"
#include "engine/render/texture.h"
#include "engine/scene/global.h"
#include "framework/event.h"
#include "framework/graphics.h"
#include "framework/input.h"
#include "framework/platform/video.h"
#include "support/current_context_graphics.h"
#include "support/gl_context.h"

using namespace bindingtest;

namespace {

// One call to the overlay text: where it was drawn and what it said. The defaulted == lets whole
// frames be compared as vectors of lines.
struct Line {
  int x, y;
  std::string text;
  bool operator==(const Line&) const = default;
};

// Prints a line in gtest failure messages as position and quoted text.
std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << "(" << l.x << ", " << l.y << ") \"" << l.text << "\"";
}

class DebugViewTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // Without a usable context GLTest skips the test; set-up stops here, and TearDown makes the
    // same check before undoing anything.
    if (IsSkipped()) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // Client attributes are saved as well, since the overlay meshes and text can change client
    // array state.
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    ClearEngineScene();
    InitEngineModule();
    InitGraphics3D(testgl::kSurfaceWidth, testgl::kSurfaceHeight, 0, 2, 60, -1, 1);
    // Points the framework's 2D drawing at the test's context, so overlay text is drawn where the
    // pixel test reads it.
    SetCurrentGraphics(testgl::CurrentContextGraphics());
    TGlobal::current_camera.reset();
    // Drops key events left over from an earlier test, so only this test's presses move the
    // browser.
    FlushKeys();
    // These statics outlive a test: the chosen entity, the chosen surface, the overlay switch and
    // the page. Each test starts them at 0.
    TDebug::debug_entity_index = TDebug::debug_surface_index = TDebug::debug_overlays = TDebug::debug_page = 0;
    // Each text line the debug view draws is appended to lines_ in drawing order; the pixel test
    // at the end sees that the lines are still drawn as well.
    TDebug::text_watcher = [this](int x, int y, const std::string& text) { lines_.push_back({x, y, text}); };
  }
  void TearDown() override {
    if (!IsSkipped()) {
      // Cleared first, so the lambda that captures this fixture is not called after the test has
      // ended.
      TDebug::text_watcher = nullptr;
      ClearEngineScene();
      TGlobal::current_camera.reset();
      SetCurrentGraphics(nullptr);
      BeginMini2D();  // the level the set-up saved
      // Texture filters added while the 3D graphics were set up are dropped, so later tests start
      // without them.
      Texture::ClearTextureFilters();
      glPopClientAttrib();
      glPopAttrib();
    }
    GLTest::TearDown();
  }

  // Each press is a key-down followed by a key-up, emitted through the framework with no window;
  // the browser acts on them during the next DebugEntity call.
  static void Press(int key, int times = 1) {
    for (int i = 0; i < times; ++i) {
      EmitEvent(std::make_shared<TEvent>(EVENT_KEYDOWN, nullptr, key));
      EmitEvent(std::make_shared<TEvent>(EVENT_KEYUP, nullptr, key));
    }
  }

  // One frame of the browser; the lines it drew.
  std::vector<Line> Frame(const std::shared_ptr<TEntity>& root, const std::shared_ptr<TCamera>& camera = nullptr) {
    // Cleared so that each frame returns only its own lines; chosen_ keeps what DebugEntity
    // returns, the wrapper of the chosen entity or null.
    lines_.clear();
    chosen_ = TDebug::DebugEntity(root, camera);
    return lines_;
  }
  // The first line drawn is the header, the "Entity: i/n" line at (0, 0).
  std::string Header() const { return lines_.empty() ? "" : lines_.front().text; }
  const Line* Find(const std::string& prefix) const {
    // rfind with position 0 can only match at the start, so this tests for a prefix.
    for (const auto& l : lines_)
      if (l.text.rfind(prefix, 0) == 0) return &l;
    return nullptr;
  }
  std::string Text(const std::string& prefix) const {
    const Line* l = Find(prefix);
    return l ? l->text : "<none>";
  }

  std::vector<Line> lines_;
  std::shared_ptr<TEntity> chosen_;
};

// root (a pivot "root") with a mesh child "box" holding a pivot "inner", and a pivot "side".
struct SmallTree {
  // Members are set up in declaration order, so each parent exists before its child. The browser's
  // count is 3, and indexes 1 to 3 reach box, inner and side in that order, inner coming before
  // side.
  std::shared_ptr<TPivot> root = TPivot::CreatePivot(nullptr);
  std::shared_ptr<TMesh> box = TMesh::CreateCube(root);
  std::shared_ptr<TPivot> inner = TPivot::CreatePivot(box);
  std::shared_ptr<TPivot> side = TPivot::CreatePivot(root);
  SmallTree() {
    root->NameEntity("root");
    box->NameEntity("box");
    inner->NameEntity("inner");
    side->NameEntity("side");
  }
};

TEST_F(DebugViewTest, NoRootDrawsNothingAndChoosesNothing) {
  SmallTree tree;
  // Press the plus key once before the frame, so the browser would move if it had a root to walk.
  Press(KEY_NUMADD);
  EXPECT_TRUE(Frame(nullptr).empty());
  EXPECT_FALSE(chosen_);
  // With no root the index stays 0 even though plus was pressed.
  EXPECT_EQ(TDebug::debug_entity_index, 0);
}

TEST_F(DebugViewTest, TheKeypadWalksEveryDescendantAndStopsAtBothEnds) {
  SmallTree tree;
  const struct {
    int key, presses;
    int index;
    std::string header;
  } steps[] = {
      {KEY_NUMSUBTRACT, 1, 0, "Entity: 0/3. Name: root. Class: Pivot"},  // minus at 0 keeps 0
      {KEY_NUMADD, 1, 1, "Entity: 1/3. Name: box. Class: Mesh"},
      {KEY_NUMADD, 1, 2, "Entity: 2/3. Name: inner. Class: Pivot"},
      {KEY_NUMADD, 5, 3, "Entity: 3/3. Name: side. Class: Pivot"},  // held at the count
      {KEY_NUMSUBTRACT, 2, 1, "Entity: 1/3. Name: box. Class: Mesh"},
  };
  // Presses carry over from step to step: 0 stays 0 on minus, one plus gives 1 and another gives
  // 2, five more stop at 3, two minus give 1. The last frame therefore chooses box.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.header);
    Press(s.key, s.presses);
    Frame(tree.root);
    EXPECT_EQ(TDebug::debug_entity_index, s.index);
    EXPECT_EQ(Header(), s.header);
    EXPECT_EQ(lines_.front().x, 0);
    EXPECT_EQ(lines_.front().y, 0);
  }
  EXPECT_EQ(chosen_, tree.box);
}

TEST_F(DebugViewTest, ANodeWithoutAWrapperShowsItsNumberOnly) {
  auto root = TPivot::CreatePivot(nullptr);
  // An engine pivot with no wrapper: the browser counts it and can reach it, but has no name,
  // class or wrapper to show.
  commands::CreatePivot(TEntity::GetInstance(root));  // a node the binding never wrapped
  Press(KEY_NUMADD);
  // NUM0 toggles the overlays and NUM0 + 1 picks page 1. Neither draws anything for the unwrapped
  // node, and both overlay meshes stay hidden.
  Press(KEY_NUM0);
  Press(KEY_NUM0 + 1);
  Frame(root, TCamera::CreateCamera(nullptr));
  EXPECT_FALSE(chosen_);
  EXPECT_EQ(lines_, (std::vector<Line>{{0, 0, "Entity: 1/1. Name: . Class: "}}));
  EXPECT_EQ(*TDebug::debug_sphere->hide, 1);
  EXPECT_EQ(*TDebug::debug_surface_mesh->hide, 1);
}

TEST_F(DebugViewTest, PageOneShowsGlobalAndLocalPlacementAndTheWorldMatrix) {
  auto parent = TPivot::CreatePivot(nullptr);
  // The parent is only moved, not turned, so the child's global position is the parent's plus its
  // own: (10 + 1, 2, 3) = (11, 2, 3).
  parent->PositionEntity(10, 0, 0, 0);
  auto child = TPivot::CreatePivot(parent);
  child->PositionEntity(1, 2, 3, 0);
  child->RotateEntity(0, 90, 0, 0);
  Press(KEY_NUMADD);
  Press(KEY_NUM0 + 1);
  Frame(parent);
  ASSERT_EQ(chosen_, child);
  // Rows are 20 pixels apart below the page title at y 40; the empty slots at y 60 and 220 are
  // gaps before "Global:" and "Local:".
  const std::vector<Line> expected_head = {
      {0, 40, "1. Entity Position Info"}, {0, 80, "Global:"}, {0, 100, "X: 11"}, {0, 120, "Y: 2"},
      {0, 140, "Z: 3"}, {0, 160, "Pitch: 0"}, {0, 180, "Yaw: 90"}, {0, 200, "Roll: 0"},
      {0, 240, "Local:"}, {0, 260, "X: 1"}, {0, 280, "Y: 2"}, {0, 300, "Z: 3"},
  };
  // Header, the 12 expected lines, 3 further lines and the 16 matrix cells at least; the cells are
  // always the last 16 lines drawn.
  ASSERT_GE(lines_.size(), 1 + expected_head.size() + 3 + 16);
  for (size_t i = 0; i < expected_head.size(); ++i) EXPECT_EQ(lines_[1 + i], expected_head[i]);
  // Matrix: row i at y 400 + 20 i, column j at x 100 j, showing the float at j * 4 + i. A yaw
  // of 90 leaves float-rounding crumbs that read 0.
  const auto* first_cell = &lines_[lines_.size() - 16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const Line& cell = first_cell[i * 4 + j];
      EXPECT_EQ(cell.x, 100 * j);
      EXPECT_EQ(cell.y, 400 + 20 * i);
      EXPECT_EQ(cell.text, TDebug::ValueText(child->GetMatElement(j, i))) << i << "," << j;
    }
  }
  // Cell (3, 3), the matrix's bottom-right element, reads 1.
  EXPECT_EQ(first_cell[3 * 4 + 3].text, "1");
  EXPECT_EQ(first_cell[0 * 4 + 3].text, "11");  // row 0, column 3: the translation's x
}

TEST_F(DebugViewTest, ValuesNearZeroReadZero) {
  const struct {
    float value;
    std::string text;
  } cases[] = {{0.00009f, "0"}, {-0.00009f, "0"}, {0.0001f, "0.0001"}, {-0.0001f, "-0.0001"}, {2.5f, "2.5"}};
  for (const auto& c : cases) EXPECT_EQ(TDebug::ValueText(c.value), c.text) << c.value;
}

TEST_F(DebugViewTest, PageTwoDescribesTheChosenSurface) {
  SmallTree tree;
  // The cube gets a second surface with 3 vertices and 1 triangle, so the surface line reads
  // "Surface 2/2" and vertices and triangles read "3/" and "1/" over the whole mesh's totals.
  auto extra = tree.box->CreateSurface(nullptr);
  extra->AddVertex(0, 0, 0);
  extra->AddVertex(1, 0, 0);
  extra->AddVertex(0, 1, 0);
  extra->AddTriangle(0, 1, 2);
  Press(KEY_NUMADD);
  Press(KEY_NUM0 + 2);
  // The surface index starts at 0 and stops at the surface count, 2.
  Press(KEY_NUMMULTIPLY, 3);  // held at the surface count
  Frame(tree.root);
  EXPECT_EQ(TDebug::debug_surface_index, 2);
  const int mesh_vertices = tree.box->CountVertices();
  const int mesh_triangles = tree.box->CountTriangles();
  EXPECT_EQ(std::vector<Line>(lines_.begin() + 1, lines_.end()),
            (std::vector<Line>{{0, 40, "2. Surface Info"},
                               {0, 80, "Surface 2/2"},
                               {0, 100, "Vertices: 3/" + std::to_string(mesh_vertices)},
                               {0, 120, "Triangles: 1/" + std::to_string(mesh_triangles)},
                               {0, 160, "Alpha Enabled: " + std::to_string(*extra->alpha_enable)},
                               {0, 200, "Surf Vmin: " + std::to_string(*extra->vmin)},
                               {0, 220, "Surf Vmax: " + std::to_string(*extra->vmax)}}));
  Press(KEY_NUMDIVIDE, 4);  // held at 1
  Frame(tree.root);
  EXPECT_EQ(TDebug::debug_surface_index, 1);
  // A pivot has no surface, and page 2 says it is no mesh.
  Press(KEY_NUMADD);
  Frame(tree.root);
  EXPECT_EQ(TDebug::debug_surface_index, 0);
  EXPECT_EQ(std::vector<Line>(lines_.begin() + 1, lines_.end()), (std::vector<Line>{{0, 80, "Entity is not a mesh!"}}));
}

TEST_F(DebugViewTest, AMeshWithoutSurfacesHasSurfaceIndexZero) {
  auto root = TPivot::CreatePivot(nullptr);
  auto empty = TMesh::CreateMesh(root);
  Press(KEY_NUMADD);
  // With no surfaces the multiply key leaves the index at 0, and page 2 says "No surface".
  Press(KEY_NUMMULTIPLY);
  Press(KEY_NUM0 + 2);
  Frame(root);
  EXPECT_EQ(TDebug::debug_surface_index, 0);
  EXPECT_EQ(std::vector<Line>(lines_.begin() + 1, lines_.end()),
            (std::vector<Line>{{0, 40, "2. Surface Info"}, {0, 80, "No surface"}}));
  Press(KEY_NUM0 + 3);
  Frame(root);
  EXPECT_EQ(Text("No surface"), "No surface");
  // On page 3 the surface column shows "No surface" at y 100, below its brush heading, and the
  // entity brush column is still drawn.
  EXPECT_EQ(Find("No surface")->y, 100);
  EXPECT_EQ(Text("Entity Brush:"), "Entity Brush:");
}

TEST_F(DebugViewTest, PageThreeListsBothBrushesAndTheirTextures) {
  SmallTree tree;
  auto texture = TTexture::CreateTexture(8, 8, 1, 1);
  ASSERT_TRUE(texture);
  auto surface = tree.box->GetSurface(1);
  // 255 and 0 read as 1 and 0 on the page; 128 reads as the text ValueText gives for 128 / 255.
  auto brush = TBrush::CreateBrush(255, 128, 0);
  brush->NameBrush("painted");
  brush->BrushTexture(texture, 0, 2);
  surface->PaintSurface(brush);
  tree.box->EntityAlpha(0.5f);
  Press(KEY_NUMADD);
  Press(KEY_NUM0 + 3);
  Frame(tree.root);
  // Page 3 puts the surface's brush in the column at x 0 and the entity's brush in the column at x
  // 200.
  EXPECT_EQ(Text("3."), "3. Brush Info");
  EXPECT_EQ(*Find("Surface 1/1 Brush:"), (Line{0, 80, "Surface 1/1 Brush:"}));
  EXPECT_EQ(*Find("Entity Brush:"), (Line{200, 80, "Entity Brush:"}));
  const auto column = [&](int x) {
    std::vector<Line> out;
    for (const auto& l : lines_)
      if (l.x == x && l.y >= 100) out.push_back(l);
    return out;
  };
  const std::string file = texture->file() ? texture->file() : "";
  // The texture is at index 2, so its lines start at y 360; no lines are drawn for the empty
  // texture slots 0 and 1, which would lie between y 220 and 360.
  EXPECT_EQ(column(0), (std::vector<Line>{{0, 100, "Name: painted"},
                                          {0, 120, "Red: 1"},
                                          {0, 140, "Green: " + TDebug::ValueText(128.0f / 255)},
                                          {0, 160, "Blue: 0"},
                                          {0, 180, "Alpha: 1"},
                                          {0, 200, "Blend: " + std::to_string(*brush->blend)},
                                          {0, 220, "FX: 0"},
                                          {0, 360, "Tex2 Name: " + file},
                                          {0, 380, "Tex2 Flags: " + std::to_string(*texture->flags)},
                                          {0, 400, "Tex2 Blend: " + std::to_string(*texture->blend)}}));
  const auto entity_column = column(200);
  // Name, red, green, blue, alpha, blend and FX, with no texture lines; the entity alpha of 0.5 is
  // the fifth of the seven.
  ASSERT_EQ(entity_column.size(), 7u);  // no textures
  EXPECT_EQ(entity_column[4], (Line{200, 180, "Alpha: 0.5"}));
  // The brush and texture belong to the test and not to an entity, so they are freed here and not
  // by the scene clear.
  brush->FreeBrush();
  texture->FreeTexture();
}

TEST_F(DebugViewTest, PageThreeReadsAMaterialsValuesFromTheEngine) {
  // A 3D-texture material's wrapper binds no fields.
  SmallTree tree;
  Texture* engine_texture = commands::CreateTexture(4, 4, 1, 1);
  engine_texture->blend = 3;
  // Wrapping a bare engine texture this way gives a material with null fields, so page 3 must take
  // flags and blend from the engine texture; the blend of 3 set above proves it.
  auto material = TMaterial::CreateObject(engine_texture);
  ASSERT_EQ(material->flags, nullptr);
  tree.box->EntityTexture(material, 0, 0);
  Press(KEY_NUMADD);
  Press(KEY_NUM0 + 3);
  Frame(tree.root);
  EXPECT_EQ(*Find("Tex0 Flags:"), (Line{200, 260, "Tex0 Flags: " + std::to_string(engine_texture->flags)}));
  EXPECT_EQ(*Find("Tex0 Blend:"), (Line{200, 280, "Tex0 Blend: 3"}));
  tree.box->FreeEntity();
  // The texture's wrapper is retired before the engine texture is freed, so no wrapper is left
  // holding a freed address.
  TTexture::RetireAddress(engine_texture);
  commands::FreeTexture(engine_texture);
}

TEST_F(DebugViewTest, PagesFourAndFiveShowTheSameCameraInfo) {
  SmallTree tree;
  auto camera = TCamera::CreateCamera(nullptr);
  Press(KEY_NUMADD);
  Press(KEY_NUM0 + 4);
  Frame(tree.root, camera);
  const std::vector<Line> page4(lines_.begin() + 1, lines_.end());
  Press(KEY_NUM0 + 5);
  Frame(tree.root, camera);
  EXPECT_EQ(TDebug::debug_page, 5);
  EXPECT_EQ(std::vector<Line>(lines_.begin() + 1, lines_.end()), page4);
  ASSERT_NE(Find("EntityInView: "), nullptr);
  // Both pages draw the same lines, and the title stays "3. Camera Info" at y 40.
  EXPECT_EQ(Find("3. Camera Info")->y, 40);
  Frame(tree.root);  // no camera: no marks, and the page says so
  EXPECT_EQ(std::vector<Line>(lines_.begin() + 1, lines_.end()),
            (std::vector<Line>{{0, 40, "3. Camera Info"}, {0, 80, "Camera entity not specified!"}}));
}

TEST_F(DebugViewTest, OverlaysFollowTheChosenMeshAndHideForAPivot) {
  SmallTree tree;
  // Box at (4, 0, -2) with scales 2, 3 and 1: the sphere must stand at the box's world position
  // and grow with its scale.
  tree.box->PositionEntity(4, 0, -2, 0);
  tree.box->ScaleEntity(2, 3, 1, 0);
  Press(KEY_NUMADD);
  Press(KEY_NUM0);
  Frame(tree.root);
  ASSERT_EQ(TDebug::debug_overlays, 1);
  auto sphere = TDebug::debug_sphere;
  ASSERT_TRUE(sphere && TDebug::debug_surface_mesh);
  EXPECT_EQ(*sphere->hide, 0);
  EXPECT_NEAR(sphere->EntityX(1), 4, 1e-4);
  EXPECT_NEAR(sphere->EntityZ(1), -2, 1e-4);
  // The expected size is the cull radius times 3, the box's y scale.
  const float radius = std::fabs(*tree.box->cull_radius) * 3;
  EXPECT_NEAR(sphere->EntityScaleX(1), radius, 1e-4);
  EXPECT_NEAR(sphere->EntityScaleY(1), radius, 1e-4);
  EXPECT_FLOAT_EQ(*sphere->brush->alpha, 0.25f);
  // The highlight copies the first surface's triangles in world coordinates.
  auto highlight = TDebug::debug_surface;
  auto source = tree.box->GetSurface(1);
  ASSERT_EQ(highlight->CountTriangles(), source->CountTriangles());
  // The highlight gives each triangle three vertices of its own, so its vertex count is three
  // times its triangle count.
  ASSERT_EQ(highlight->CountVertices(), 3 * source->CountTriangles());
  for (int t = 0; t < source->CountTriangles(); ++t) {
    for (int corner = 0; corner < 3; ++corner) {
      const int v = source->TriangleVertex(t, corner);
      // Turns the corner from box space into world space (nullptr as the target); TFormedX, Y and
      // Z then hold the result.
      TEntity::TFormPoint(source->VertexX(v), source->VertexY(v), source->VertexZ(v), tree.box, nullptr);
      const int h = highlight->TriangleVertex(t, corner);
      EXPECT_NEAR(highlight->VertexX(h), TEntity::TFormedX(), 1e-4);
      EXPECT_NEAR(highlight->VertexY(h), TEntity::TFormedY(), 1e-4);
      EXPECT_NEAR(highlight->VertexZ(h), TEntity::TFormedZ(), 1e-4);
    }
  }
  EXPECT_EQ(*TDebug::debug_surface_mesh->hide, 0);
  // The surface overlay is drawn with order -99.
  EXPECT_EQ(*TDebug::debug_surface_mesh->order, -99);
  // A pivot chosen with the overlays on hides both; the mesh left is coloured white again.
  tree.box->EntityColor(10, 20, 30);
  Press(KEY_NUMADD);
  Frame(tree.root);
  EXPECT_EQ(*sphere->hide, 1);
  EXPECT_EQ(*TDebug::debug_surface_mesh->hide, 1);
  EXPECT_FLOAT_EQ(*tree.box->brush->red, 1);
  // The next frame clears the highlight instead of adding to it.
  Press(KEY_NUMSUBTRACT);
  // Two frames on the box: the second must give the same triangle count as the first, showing each
  // frame rebuilds the highlight.
  Frame(tree.root);
  Frame(tree.root);
  EXPECT_EQ(highlight->CountTriangles(), source->CountTriangles());
  // Overlays off hide everything again.
  Press(KEY_NUM0);
  Frame(tree.root);
  EXPECT_EQ(*sphere->hide, 1);
  EXPECT_EQ(*TDebug::debug_surface_mesh->hide, 1);
}

TEST_F(DebugViewTest, TheOverlayMeshesComeBackAfterTheWorldIsCleared) {
  SmallTree tree;
  Press(KEY_NUMADD);
  Press(KEY_NUM0);
  Frame(tree.root);
  auto old_sphere = TDebug::debug_sphere;
  // Clearing the world frees the overlay meshes along with the tree; the old sphere wrapper loses
  // its entity.
  api::ClearWorld(1, 1, 1);
  SmallTree again;
  // A new sphere is made for this frame. Index 1 is still the first descendant, now the new box.
  Frame(again.root);  // the index still chooses the box
  EXPECT_EQ(old_sphere->instance, nullptr);
  ASSERT_TRUE(TDebug::debug_sphere->instance);
  EXPECT_NE(TDebug::debug_sphere, old_sphere);
  EXPECT_EQ(*TDebug::debug_sphere->hide, 0);
  EXPECT_GT(TDebug::debug_surface->CountTriangles(), 0);
  EXPECT_EQ(chosen_, again.box);
}

TEST_F(DebugViewTest, MarksStandOnTheEntityWhateverItsTurnScaleOrOffset) {
  auto camera = TCamera::CreateCamera(nullptr);
  auto root = TPivot::CreatePivot(nullptr);
  root->PositionEntity(0, 0, 20, 0);
  root->RotateEntity(10, 40, 5, 0);
  root->ScaleEntity(2, 2, 2, 0);
  auto pivot = TPivot::CreatePivot(root);
  pivot->PositionEntity(1, -1, 2, 0);
  auto mesh = TMesh::CreateCube(root);
  // The cube is moved by 3 along x inside its own space, so the centre of its bounds lies at local
  // (3, 0, 0) while the entity's origin stays at (0, 0, 0).
  mesh->PositionMesh(3, 0, 0);  // the bounds' centre lies off the entity
  mesh->PositionEntity(-1, 0, 0, 0);
  camera->CameraProject(0, 0, 0);  // asks the next render to keep the viewport projections use
  api::RenderWorld();
  // Projects a world point with the camera and truncates it to int, as the marks' text positions
  // are.
  const auto projected = [&](float x, float y, float z) {
    camera->CameraProject(x, y, z);
    return std::pair<int, int>(static_cast<int>(TCamera::ProjectedX()), static_cast<int>(TCamera::ProjectedY()));
  };
  const auto mark = [&](const std::string& letter) {
    const Line* l = Find(letter);
    // Only a line whose whole text is the letter counts as the mark, so a longer line that starts
    // with the same letter is not taken for it; (-1, -1) stands for no mark.
    return l && l->text == letter ? std::pair<int, int>(l->x, l->y) : std::pair<int, int>(-1, -1);
  };
  // The pivot: both marks at its world position.
  Press(KEY_NUMADD);
  Frame(root, camera);
  ASSERT_EQ(chosen_, pivot);
  const auto at_pivot = projected(pivot->EntityX(1), pivot->EntityY(1), pivot->EntityZ(1));
  EXPECT_EQ(mark("X"), at_pivot);
  EXPECT_EQ(mark("O"), at_pivot);
  // The mesh: "X" at the centre of its bounds in the world, "O" on the entity.
  Press(KEY_NUMADD);
  Frame(root, camera);
  ASSERT_EQ(chosen_, mesh);
  // The centre of the bounds in mesh space is (3, 0, 0), brought into world space through the
  // whole turned and scaled parent chain.
  TEntity::TFormPoint(3, 0, 0, mesh, nullptr);
  const auto at_centre = projected(TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ());
  EXPECT_EQ(mark("X"), at_centre);
  EXPECT_EQ(mark("O"), projected(mesh->EntityX(1), mesh->EntityY(1), mesh->EntityZ(1)));
  // Confirms that the two marks really differ here, so the checks above test two separate points.
  EXPECT_NE(at_centre, projected(mesh->EntityX(1), mesh->EntityY(1), mesh->EntityZ(1)));
}

// An entity at a place no number names, or one so far off that its projection leaves the int
// range, still gets both marks, at text positions the overlay can place; back in view, the marks
// stand on it again.
TEST_F(DebugViewTest, MarksOfAnEntityAtAnOddPlaceStayWhereTextCanGo) {
  auto camera = TCamera::CreateCamera(nullptr);
  auto mesh = TMesh::CreateCube(nullptr);
  camera->CameraProject(0, 0, 0);  // asks the next render to keep the viewport projections use
  api::RenderWorld();
  const auto place_mesh_and_draw = [&](float x, float y, float z) {
    mesh->PositionEntity(x, y, z, 0);
    lines_.clear();
    // Draws the two marks alone, with no header or page, so the frame's lines are exactly "X" and
    // "O".
    TDebug::UpdateMarker(mesh, camera);
  };
  const float inf = std::numeric_limits<float>::infinity();
  // NaN, both infinities and ±3e38 go on each axis in turn, with the other two coordinates at (0,
  // 0, 20).
  for (const float v : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f, -3e38f}) {
    for (int axis = 0; axis < 3; ++axis) {
      SCOPED_TRACE(testing::Message() << v << " on axis " << axis);
      float at[3] = {0, 0, 20};
      at[axis] = v;
      place_mesh_and_draw(at[0], at[1], at[2]);
      ASSERT_EQ(lines_.size(), 2u);
      for (const Line& l : lines_) {
        // Every mark stays within ±2^30, a range the overlay text can take, whatever the
        // projection gave.
        EXPECT_TRUE(std::abs(l.x) <= (1 << 30) && std::abs(l.y) <= (1 << 30)) << l;
      }
    }
  }
  // Back at (0, 0, 20) both marks match the projection again, so the odd places leave nothing
  // behind.
  place_mesh_and_draw(0, 0, 20);
  camera->CameraProject(0, 0, 20);
  const Line at_mesh[] = {{static_cast<int>(TCamera::ProjectedX()), static_cast<int>(TCamera::ProjectedY()), "X"},
                          {static_cast<int>(TCamera::ProjectedX()), static_cast<int>(TCamera::ProjectedY()), "O"}};
  EXPECT_EQ(lines_, std::vector<Line>(std::begin(at_mesh), std::end(at_mesh)));
}

TEST_F(DebugViewTest, DebugWorldCountsTheWrappedEntitiesByKind) {
  TCamera::CreateCamera(nullptr);
  TLight::CreateLight(1, nullptr);
  TPivot::CreatePivot(nullptr);
  TPivot::CreatePivot(nullptr);
  TMesh::CreateCube(nullptr);
  TSprite::CreateSprite(nullptr);
  // A pivot made without a wrapper is left out of the counts.
  commands::CreatePivot(nullptr);  // not wrapped: not counted
  lines_.clear();
  EXPECT_EQ(TDebug::DebugWorld(), 0);
  // 6 wrapped entities: the camera, the light, two pivots, the cube and the sprite. The sprite
  // counts among the meshes, so there are 2, and the lines run down from y 120, 20 apart.
  EXPECT_EQ(lines_, (std::vector<Line>{{0, 120, "Entities: 6"},
                                       {0, 140, "Cameras: 1"},
                                       {0, 160, "Lights: 1"},
                                       {0, 180, "Pivots: 2"},
                                       {0, 200, "Meshes: 2"},
                                       {0, 220, "Sprites: 1"},
                                       {0, 240, "Bones: 0"}}));
}

TEST_F(DebugViewTest, TheLinesReachTheScreenAsOverlayText) {
  SetCurrentGraphics(testgl::CurrentContextGraphics());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Draws in the 2D mode between BeginVell2D and EndVell2D, so the watched lines also reach the
  // framebuffer.
  BeginVell2D();
  TDebug::DebugWorld();
  EndVell2D();
  // "Entities: 0" starts at the top-left corner, 120 pixels down.
  int white = 0;
  // GL reads pixels from the bottom row up, so text 120 to 136 pixels below the top lies in rows
  // kSurfaceHeight - 136 to kSurfaceHeight - 120.
  for (int x = 0; x < 80; ++x)
    for (int y = testgl::kSurfaceHeight - 136; y < testgl::kSurfaceHeight - 120; ++y)
      if (testgl::ReadPixel(x, y) == testgl::Rgba{255, 255, 255, 255}) ++white;
  EXPECT_GT(white, 20) << Snapshot();
  // A pixel near the bottom-left corner stays black, so the text did not fill the whole surface.
  EXPECT_EQ(testgl::ReadPixel(5, 5), (testgl::Rgba{0, 0, 0, 255}));
}

}  // namespace
