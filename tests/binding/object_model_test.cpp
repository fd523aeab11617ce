// Random sequences over the whole object family: meshes with bones and animation, surfaces,
// brushes, textures, sprites, stencils, fluids, particle emitters, copies, repeats, list pushes,
// forgotten wrappers, frees the binding asks for and frees the engine starts itself, list
// removals, materials, constraints and rigid bodies, world clears and world updates with
// collisions on. After every call: each wrapper a map still files reaches a live engine object
// (read through it, so AddressSanitizer reports a freed one), every mirror equals its engine list,
// every parent pointer agrees with its parent's child list, every entity's parents are live, and
// the wrappers of gone objects answer 0.
//
// The mix also holds constructive solid geometry with parts placed far out, cube maps written
// from buffers and the back buffer, and shadows (of meshes whose corners meet at one point too)
// taken off the shadow list, outliving their casters and freed in any order. And the holders of
// other objects' addresses: octrees holding meshes as instances and blocks across world clears,
// shaders feeding attributes from surfaces that are freed later, copies of shaded surfaces whose
// shader goes before a mesh takes them, and render passes followed by render-list calls after
// frees.
//
// A share of the float arguments are numbers no caller should pass (NaN, infinities, huge values,
// a denormal), and some rigid bodies hang on points that hang below the body itself, so that each
// update carries them further until their matrices are infinite and then NaN. Terrains, meshes,
// collisions and picks are put near such bodies, and cameras, lights, sprites, emitters and fluids
// under them. Every family with float inputs is called: terrains, geospheres, fluids and blobs,
// voxel sprites, particles, actions, cameras, lights, textures, brushes, stencils and shadows.
//
// OBJECT_MODEL_SEEDS, OBJECT_MODEL_STEPS and OBJECT_MODEL_FIRST_SEED size a longer run. A seed that
// fails prints itself and its step (a sanitizer report too, through the death callbacks; a step
// that hangs, through the watchdog), and replays: OBJECT_MODEL_FIRST_SEED=<seed> OBJECT_MODEL_SEEDS=1
// makes the same calls again. The sequence picks wrappers by creation serial (serials.h), never in
// the order of the wrapper maps, which follows heap addresses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "binding/action.h"
#include "binding/api.h"
#include "binding/brush.h"
#include "binding/fluid.h"
#include "binding/mesh.h"
#include "binding/particle.h"
#include "binding/shader.h"
#include "binding/surface.h"
#include "binding/texture.h"
#include "binding_fixture.h"
#include "engine/commands/commands.h"
#include "engine/geometry/bone.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/surface.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/shadow_object.h"
#include "engine/render/stencil.h"
#include "engine/render/texture.h"
#include "engine/scene/action.h"
#include "engine/scene/brush.h"
#include "engine/scene/constraint.h"
#include "engine/scene/global.h"
#include "engine/scene/random.h"
#include "engine/scene/rigid_body.h"
#include "engine/terrain/octree.h"
#include "engine/terrain/terrain.h"
#include "graphics_fixture.h"
#include "serials.h"
#include "support/gl_context.h"
#include "support/process_folder.h"
#include "support/watchdog.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#endif

using namespace bindingtest;

namespace {

// What the sequence is doing, for the report of a failure the sanitizer ends.
char current_step[160] = "";

void PrintCurrentStep() { std::fprintf(stderr, "object model: failed at %s\n", current_step); }

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// A fluid's field function; the sequence moves its offset.
float field_offset = 1;
float Field(float x, float y, float z) { return x * x + y * y + z * z - field_offset; }

template <class W>
std::vector<std::shared_ptr<W>> Filed(const InstanceMap<W>& map) {
  return map.Map().Values();
}

// Runs this test binary's test `name` alone in a fresh process, its environment this one's
// without the shard settings the test command gives (GTEST_*) and with the `extra` settings
// (NAME=value, replacing any of that name); its output goes to `log`. Returns its exit status,
// or -1 when it could not run.
int RunAlone(const std::string& name, const std::vector<std::string>& extra, const std::string& log) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto replaced = [&entry](const std::string& x) { return entry.starts_with(x.substr(0, x.find('=') + 1)); };
    if (!entry.starts_with("GTEST_") && std::ranges::none_of(extra, replaced)) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe", filter = "--gtest_filter=" + name;
  char* argv[] = {exe.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, exe.c_str(), &files, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The sequence runs over the graphics set-up a program makes, made afresh for each test: what the
// set-up leaves (the display size new cameras take, the driver's abilities, the texture filter)
// decides calls such as cube maps, so a test run earlier must not decide them.
class ObjectModelTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    if (Unready()) return;
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(PrintCurrentStep);
    // The undefined-behaviour checker is a library of its own, with a death callback of its own.
    if (void* ubsan = dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD)) {
      if (void* set = dlsym(ubsan, "__sanitizer_set_death_callback"))
        reinterpret_cast<void (*)(void (*)())>(set)(PrintCurrentStep);
      dlclose(ubsan);
    }
#endif
    ClearEngineScene();
    TGlobal::InitGlobals();
    TGlobal::current_camera.reset();
    // Wrappers other tests of this binary left filed are theirs: only the sequence's are read.
    for (const auto& b : Filed(TBrush::instance_map)) earlier_.insert(b.get());
    for (const auto& t : Filed(TTexture::instance_map)) earlier_.insert(t.get());
    for (const auto& m : Filed(TMatrix::instance_map)) earlier_.insert(m.get());
    for (const auto& k : Filed(TAnimationKeys::instance_map)) earlier_.insert(k.get());
    for (const auto& s : Filed(TStencil::stencil_map)) earlier_.insert(s.get());
    for (const auto& s : Filed(TSurface::surface_map)) earlier_.insert(s.get());
    const std::filesystem::path dir = testfiles::ProcessFolder("object_model");
    // A sheet of two 4 x 4 tiles for materials, and a 16 x 4 image (no cube map can be cut of it).
    std::vector<unsigned char> pixels(16 * 4 * 4, 200);
    sheet_ = (dir / "sheet.png").string();
    strip_ = (dir / "strip.png").string();
    testgl::WritePng(sheet_, 8, 4, 4, pixels.data());
    testgl::WritePng(strip_, 16, 4, 4, pixels.data());
    ambient_[0] = Global::ambient_red;
    ambient_[1] = Global::ambient_green;
    ambient_[2] = Global::ambient_blue;
    shadow_colour_[0] = ShadowObject::shadow_red;
    shadow_colour_[1] = ShadowObject::shadow_green;
    shadow_colour_[2] = ShadowObject::shadow_blue;
    shadow_colour_[3] = ShadowObject::shadow_alpha;
  }
  void TearDown() override {
    Reset();
    // The set-up's check that no GL error is left is not this test's: the engine still hands GL
    // values it refuses (a texture made 2D and then given cube-map flags bound as a cube map,
    // frustums and spot cones from non-finite camera ranges and cone angles).
    while (glGetError() != GL_NO_ERROR) {
    }
    GraphicsTest::TearDown();
  }

  // Back to an empty world between seeds: stencils, brushes and textures too.
  void Reset() {
    for (const auto& s : Filed(TStencil::stencil_map)) s->FreeStencil();
    TGlobal::ClearCollisions();
    TGlobal::ClearWorld(1, 1, 1);
    for (const auto& s : surfaces_) s->FreeSurface();  // the copies no mesh took
    for (const auto& b : brushes_) b->FreeBrush();
    for (const auto& t : textures_) t->FreeTexture();
    for (const auto& c : constraints_) EXPECT_EQ(TConstraint::GetInstance(c), nullptr) << "constraint left by the clear";
    for (const auto& r : rigid_bodies_) EXPECT_EQ(TRigidBody::GetInstance(r), nullptr) << "rigid body left by the clear";
    for (const auto& h : shadows_) EXPECT_EQ(TShadowObject::GetInstance(h), nullptr) << "shadow left by the clear";
    for (const auto& sh : shaders_) sh->FreeShader();
    FreeEveryAction();
    // The world settings the sequence changes, back as they were, so a seed runs alike alone.
    Global::ambient_red = ambient_[0];
    Global::ambient_green = ambient_[1];
    Global::ambient_blue = ambient_[2];
    ShadowObject::shadow_red = shadow_colour_[0];
    ShadowObject::shadow_green = shadow_colour_[1];
    ShadowObject::shadow_blue = shadow_colour_[2];
    ShadowObject::shadow_alpha = shadow_colour_[3];
    field_offset = 1;
    Random::Reset();  // the emitters' variance draws
    EXPECT_TRUE(ShadowObject::AllShadows().empty());
    EXPECT_TRUE(Texture::Materials().empty());
    entities_.clear();
    materials_.clear();
    constraints_.clear();
    rigid_bodies_.clear();
    shadows_.clear();
    shaders_.clear();
    surfaces_.clear();
    brushes_.clear();
    textures_.clear();
    stencils_.clear();
    hanging_.clear();
    actions_.clear();
    serials_.Clear();
    record_ = kRecordStart;
  }

  // One seed's sequence from an empty world, checked after every step; the record of its calls
  // is left in record_. False when a check failed.
  bool RunSeed(int seed, int steps, Watchdog& dog) {
    rng_.seed(static_cast<unsigned>(seed));
    Reset();
    TGlobal::Collisions(1, 2, 1, 1);
    TGlobal::Collisions(2, 1, 2, 2);
    TGlobal::Collisions(1, 3, 2, 2);  // hanging bodies against terrains and meshes near them
    TGlobal::Collisions(3, 1, 3, 1);
    for (int step = 0; step < steps; ++step) {
      std::snprintf(current_step, sizeof current_step, "seed %d step %d", seed, step);
      dog.Step(current_step);
      const std::string what = Step();
      Note(what);
      NoteWorld();
      std::snprintf(current_step, sizeof current_step, "seed %d step %d (%s)", seed, step, what.c_str());
      Check(current_step);
      if (HasFailure()) {
        PrintCurrentStep();
        return false;
      }
    }
    return true;
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int n) { return Pick(n) == 0; }
  // Every float argument of the sequence comes through here: now and then it is replaced by a
  // number no caller should pass.
  float Odd(float v) {
    static constexpr float kOdd[] = {std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     3e38f,
                                     -3e38f,
                                     1e30f,
                                     -1e30f,
                                     1e-40f};
    return Chance(20) ? kOdd[Pick(static_cast<int>(std::size(kOdd)))] : v;
  }
  float Value(float lo, float hi) { return Odd(std::uniform_real_distribution<float>(lo, hi)(rng_)); }

  template <class T>
  std::shared_ptr<T> From(const std::vector<std::shared_ptr<T>>& v) {
    return v.empty() ? nullptr : v[Pick(static_cast<int>(v.size()))];
  }
  // A filed entity wrapper of class W (the root excluded), one the application still holds
  // (perhaps gone), or now and then none.
  template <class W = TEntity>
  std::shared_ptr<W> Any() {
    if (Chance(8)) return nullptr;
    std::vector<std::shared_ptr<W>> found;
    if (Chance(6)) {
      for (const auto& e : entities_)
        if (auto w = std::dynamic_pointer_cast<W>(e)) found.push_back(w);
    } else {
      for (const auto& e : Pickable(TEntity::entity_map))
        if (auto w = std::dynamic_pointer_cast<W>(e); w && e != TGlobal::root_pivot) found.push_back(w);
    }
    return Noted(From(found));
  }
  std::shared_ptr<TSurface> AnySurface() {
    if (Chance(6)) return Noted(From(surfaces_));
    return Noted(From(Pickable(TSurface::surface_map)));
  }
  // The sequence's filed wrappers of a family, in serial order (never in the map's own order,
  // which follows heap addresses).
  template <class W>
  std::vector<std::shared_ptr<W>> Pickable(const InstanceMap<W>& map) {
    return InSerialOrder(
        serials_, map, [this](const std::shared_ptr<W>& w) { return !earlier_.count(w.get()); },
        [this](Serials&) { GiveSerials(); });
  }
  // Serials for the wrappers the binding made on its own (copies, the mirrors' surfaces and
  // bones, shadow volumes) and any the sequence has not met yet, in the engine's order.
  void GiveSerials() {
    GiveEntitySerials(serials_, [this](Entity* e) {
      if (auto* m = dynamic_cast<Mesh*>(e))
        for (const auto* list : {&m->surf_list, &m->anim_surf_list})
          for (Surface* s : *list) serials_.Of(TSurface::GetObject(s));
    });
    for (const auto& s : surfaces_) serials_.Of(s);
  }
  // The record of the calls: every object picked enters it by its serial.
  template <class W>
  std::shared_ptr<W> Noted(std::shared_ptr<W> w) {
    Note(serials_.Of(w));
    return w;
  }
  void Note(uint64_t value) {
    for (int i = 0; i < 8; ++i) record_ = (record_ ^ ((value >> (8 * i)) & 0xff)) * 1099511628211ull;  // FNV-1a
  }
  void Note(const std::string& text) {
    for (unsigned char c : text) Note(c);
  }
  // The entities and where they stand (the bits of each coordinate, NaN and infinity included).
  void NoteWorld() {
    Note(Entity::entity_list.size());
    for (const Entity* e : Entity::entity_list)
      for (float f : {e->px, e->py, e->pz}) Note(std::bit_cast<uint32_t>(f));
  }
  std::vector<Entity*> EngineEntities() {
    std::vector<Entity*> all;
    std::vector<Entity*> walk(Global::root_ent->child_list);
    for (size_t i = 0; i < walk.size(); ++i) {
      all.push_back(walk[i]);
      for (Entity* c : walk[i]->child_list) walk.push_back(c);
    }
    return all;
  }
  template <class W>
  std::shared_ptr<W> Keep(std::shared_ptr<W> w) {
    if (w) entities_.push_back(w);
    return w;
  }

  std::shared_ptr<TMesh> NewMesh() {
    auto parent = Chance(3) ? Any() : nullptr;
    switch (Pick(4)) {
      case 0: return Keep(TMesh::CreateCube(parent));
      case 1: return Keep(TMesh::CreateSphere(4 + Pick(4), parent));
      case 2: return Keep(TMesh::CreateCylinder(5, 1, parent));
      default: {
        auto mesh = Keep(TMesh::CreateMesh(parent));
        AddTriangle(mesh->CreateSurface(nullptr));
        return mesh;
      }
    }
  }
  void AddTriangle(const std::shared_ptr<TSurface>& s) {
    if (!s) return;
    const int v = s->AddVertex(Value(-2, 2), Value(-2, 2), Value(-2, 2));
    s->AddVertex(Value(-2, 2), Value(-2, 2), Value(-2, 2));
    s->AddVertex(Value(-2, 2), Value(-2, 2), Value(-2, 2));
    s->AddTriangle(v, v + 1, v + 2);
  }

  // One call, chosen at random; returns what it did.
  std::string Step() {
    // Keep the world small: a crowded one is cleared or thinned.
    if (Entity::entity_list.size() > 80) {
      if (Chance(2)) {
        TGlobal::ClearWorld(1, Pick(2), 0);
        return "ClearWorld (crowded)";
      }
      if (auto w = Any()) w->FreeEntity();
      return "FreeEntity (crowded)";
    }
    if (Chance(8)) return NewerStep();
    if (Chance(8)) return HolderStep();
    if (Chance(8)) return HangingStep();
    if (Chance(6)) return FamilyStep();
    switch (Pick(32)) {
      case 0:
      case 1: NewMesh(); return "create mesh";
      case 2: {
        auto mesh = Any<TMesh>();
        if (!mesh) mesh = NewMesh();
        auto parent = Chance(2) || mesh->bones->IsEmpty() ? std::static_pointer_cast<TEntity>(mesh)
                                                         : std::static_pointer_cast<TEntity>(From(Wrappers(*mesh->bones)));
        Keep(mesh->CreateBone(parent));
        return "CreateBone";
      }
      case 3:
        if (auto w = Any()) w->Animate(1 + Pick(3), Value(0.5f, 2), 0, 0);
        return "Animate";
      case 4:
        if (auto mesh = Any<TMesh>()) {
          auto s = mesh->CreateSurface(Chance(2) ? From(brushes_) : nullptr);
          AddTriangle(s);
          if (s) surfaces_.push_back(s);
        }
        return "CreateSurface";
      case 5:
        if (auto s = AnySurface()) s->FreeSurface();
        return "FreeSurface";
      case 6:
        if (auto s = AnySurface()) {
          if (auto copy = s->Copy()) surfaces_.push_back(copy);
        }
        return "surface Copy";
      case 7:
        if (auto mesh = Any<TMesh>()) MeshListPushBack(mesh, AnySurface(), Pick(2));
        return "MeshListPushBack";
      case 8: {
        auto b = TBrush::CreateBrush(Value(0, 255), Value(0, 255), Value(0, 255));
        b->BrushTexture(From(textures_), 0, Pick(8));
        brushes_.push_back(b);
        return "CreateBrush";
      }
      case 9:
        if (auto b = From(brushes_)) b->FreeBrush();
        return "FreeBrush";
      case 10:
        if (Chance(2)) {
          if (auto s = AnySurface()) s->PaintSurface(From(brushes_));
        } else if (auto w = Any()) {
          w->PaintEntity(From(brushes_));
        }
        return "paint";
      case 11:
        textures_.push_back(TTexture::CreateTexture(4, 4, 1 + 8 * Pick(2), 1));
        return "CreateTexture";
      case 12:
        if (Chance(2)) {
          if (auto w = Any()) w->EntityTexture(From(textures_), 0, Pick(2));
        } else if (auto b = From(brushes_)) {
          b->BrushTexture(From(textures_), 0, Pick(8));
        }
        return "texture a brush or entity";
      case 13:
        if (auto t = From(textures_)) t->FreeTexture();
        return "FreeTexture";
      case 14: Keep(TSprite::CreateSprite(Chance(2) ? Any() : nullptr)); return "CreateSprite";
      case 15:
        if (Chance(3)) {
          stencils_.push_back(TStencil::CreateStencil());
        } else if (auto st = From(stencils_)) {
          st->StencilMesh(Any<TMesh>(), Chance(2) ? 1 : -1);
        }
        return "stencil";
      case 16:
        if (auto st = From(stencils_)) st->FreeStencil();
        return "FreeStencil";
      case 17: {
        auto fluid = Keep(TFluid::CreateFluid());
        if (fluid && Chance(2)) fluid->EntityParent(Any(), 1);
        return "CreateFluid";
      }
      case 18: {
        auto emitter = Keep(TParticleEmitter::CreateParticleEmitter(Any(), Any()));
        if (emitter) {
          emitter->EmitterRate(Value(0.2f, 1.5f));
          emitter->EmitterParticleLife(1 + Pick(6));
        }
        return "CreateParticleEmitter";
      }
      case 19:
        if (auto w = Any()) Keep(w->CopyEntity(Any()));
        return "CopyEntity";
      case 20:
        if (auto mesh = Any<TMesh>()) Keep(Chance(2) ? mesh->RepeatMesh(Any()) : mesh->CopyMesh(Any()));
        return "RepeatMesh or CopyMesh";
      case 21: {
        auto parent = Any();
        if (!parent) parent = TGlobal::root_pivot;
        parent->ListPushBack(parent->child_list, Any());
        return "ListPushBack";
      }
      case 22:
        if (auto w = Any()) {
          if (Chance(2)) w->EntityParent(Any(), Pick(2)); else w->SetParent(Any());
        }
        return "EntityParent or SetParent";
      case 23:
        if (auto w = Any()) {
          if (Chance(2)) TEntity::FreeObject(w->instance); else Keep(TEntity::GetObject(w->instance));
        }
        return "FreeObject";
      case 24: {
        // A second wrapper, or a first for an engine-made entity (copies' children, particles).
        const auto all = EngineEntities();
        if (all.empty()) return "wrap (none)";
        Entity* e = all[Pick(static_cast<int>(all.size()))];
        if (auto* m = dynamic_cast<Mesh*>(e)) Keep(TMesh::CreateObject(m));
        else if (auto* b = dynamic_cast<Bone*>(e)) Keep(TBone::CreateObject(b));
        else if (auto* p = dynamic_cast<Pivot*>(e)) Keep(TPivot::CreateObject(p));
        else if (auto* em = dynamic_cast<ParticleEmitter*>(e)) Keep(TParticleEmitter::CreateObject(em));
        return "CreateObject";
      }
      case 25:
      case 26:
        if (auto w = Any()) w->FreeEntity();
        return "FreeEntity";
      case 27: {
        // A free the engine starts itself.
        const auto all = EngineEntities();
        if (!all.empty()) commands::FreeEntity(all[Pick(static_cast<int>(all.size()))]);
        return "engine free";
      }
      case 28:
        if (Chance(4)) {
          if (Chance(2)) {
            TGlobal::ClearWorld(1, Pick(2), Pick(2));
            return "ClearWorld";
          }
          commands::ClearWorld(1, 0, 0);  // the engine's own, without the binding's clear
          return "engine ClearWorld";
        }
        Keep(TPivot::CreatePivot(Any()));
        return "CreatePivot";
      case 29:
        if (auto w = Any()) {
          w->EntityType(1 + Pick(2), Pick(2));
          w->EntityRadius(Value(0.1f, 1), Value(0.1f, 1));
        }
        return "EntityType";
      case 30:
        if (auto w = Any()) w->PointEntity(Any(), Value(0, 90));
        return "PointEntity";
      default:
        if (auto w = Any()) w->MoveEntity(Value(-1, 1), Value(-1, 1), Value(-1, 1));
        TGlobal::UpdateWorld(Odd(1));
        return "UpdateWorld";
    }
  }

  // The calls added since the first mix: list removal, materials, constraints and rigid bodies,
  // far CSG parts, cube maps with buffers and shadows.
  std::string NewerStep() {
    switch (Pick(10)) {
      case 0: {
        auto host = Chance(4) ? std::static_pointer_cast<TEntity>(TGlobal::root_pivot) : Any();
        if (!host) return "EntityListRemove (none)";
        std::shared_ptr<TEntity> child;
        if (host->instance != nullptr && !host->instance->child_list.empty() && !Chance(4)) {
          const auto& children = host->instance->child_list;
          child = TEntity::GetObject(children[Pick(static_cast<int>(children.size()))]);
        }
        if (!child) child = Any();
        host->EntityListRemove(host->child_list, child);
        return "EntityListRemove";
      }
      case 1:
        if (Chance(3)) {
          if (auto m = From(materials_)) api::FreeTexture(m);
          return "FreeTexture (material)";
        }
        if (auto m = api::LoadMaterial(sheet_, 1, 4, 4, 0, 2)) {
          materials_.push_back(m);
          if (auto mesh = Any<TMesh>(); mesh && Chance(2)) mesh->EntityTexture(m, 0, 0);
        }
        return "LoadMaterial";
      case 2:
        if (auto c = api::CreateConstraint(Any(), Any(), Value(0, 3))) constraints_.push_back(c);
        return "CreateConstraint";
      case 3:
        if (auto r = api::CreateRigidBody(Any(), Any(), Any(), Any(), Any())) rigid_bodies_.push_back(r);
        return "CreateRigidBody";
      case 4:
        if (auto w = Any()) {
          api::TFormPoint(Value(-1, 1), Odd(0), Odd(0), w, Any());
          api::AlignToVector(w, Value(-1, 1), Odd(1), Value(-1, 1), 1 + Pick(3), Value(0, 1));
          api::ScaleEntity(w, Value(0.5f, 2), Odd(1), Odd(1), Pick(2));
        }
        return "transforms";
      case 5:
        api::UpdateWorld(Odd(1));
        return "UpdateWorld (constraints)";
      case 6: {
        auto first = Keep(api::CreateCube());
        auto second = Keep(api::CreateCube());
        auto far = Keep(api::CreateCube());
        api::PositionMesh(far, Odd(Chance(2) ? 3e9f : -3e9f), Value(-1, 1), Odd(0));
        api::AddMesh(far, second);
        Keep(api::MeshCSG(Chance(2) ? first : second, Chance(2) ? second : first, Pick(3)));
        return "MeshCSG (far part)";
      }
      case 7: {
        const int width = Chance(2) ? 16 : 8 + 8 * Pick(2);
        const int height = Chance(2) ? 4 : width;
        api::TextureP cube;
        switch (Pick(4)) {
          case 0: cube = api::CreateTexture(width, height, 129); break;
          case 1: cube = api::LoadTexture(strip_, 1 + 128 * Pick(2)); break;
          case 2: cube = api::LoadAlphaTexture(strip_, 1 + 128 * Pick(2)); break;
          default:
            cube = api::CreateTexture(width, height, 1);
            api::TextureFlags(cube, 129);
            break;
        }
        if (!cube) return "cube map (none)";
        textures_.push_back(cube);
        if (Chance(2)) {
          std::vector<unsigned char> buffer(size_t(*cube->width) * size_t(*cube->height) * 4, 90);
          api::BufferToTex(cube, buffer.data());
        } else {
          api::BackBufferToTex(cube);
        }
        return "cube map from a buffer";
      }
      case 8: {
        // Every corner at one point: each edge is shared by every triangle.
        auto mesh = Keep(api::CreateMesh());
        auto surface = api::CreateSurface(mesh);
        const int triangles = 8 + Pick(56);
        const float corner = Odd(1);
        for (int i = 0; i < triangles * 3; ++i) api::AddVertex(surface, corner, corner, corner);
        for (int i = 0; i < triangles; ++i) api::AddTriangle(surface, i * 3, i * 3 + 1, i * 3 + 2);
        if (auto shadow = api::CreateShadow(mesh, Pick(2))) {
          if (Chance(2)) api::FreeShadow(shadow);
        }
        return "CreateShadow (degenerate mesh)";
      }
      default: {
        // A shadow held, taken off the list, outliving its caster or its volume, freed late.
        auto shadow = From(shadows_);
        switch (shadow ? Pick(5) : 0) {
          case 0:
            if (auto s = api::CreateShadow(Any<TMesh>(), Pick(2))) shadows_.push_back(s);
            return "CreateShadow (held)";
          case 1:
            shadow->RemoveShadowfromMesh(Chance(4) ? Any<TMesh>() : shadow->Parent);
            return "RemoveShadowfromMesh";
          case 2:
            if (shadow->Parent) shadow->Parent->FreeEntity();
            return "FreeEntity (caster)";
          case 3:
            if (shadow->ShadowMesh) shadow->ShadowMesh->FreeEntity();
            return "FreeEntity (volume)";
          default:
            api::FreeShadow(shadow);
            return "FreeShadow (held)";
        }
      }
    }
  }

  // Holders of other objects' addresses: octrees, shader bindings, shaded copies, the render list.
  std::string HolderStep() {
    switch (Pick(9)) {
      case 0:
        Keep(api::CreateOcTree(Value(20, 100), Value(20, 100), Value(20, 100), Chance(2) ? Any() : nullptr));
        return "CreateOcTree";
      case 1:
      case 2: {
        auto octree = Any<TOcTree>();
        if (!octree) octree = Keep(api::CreateOcTree(Odd(50), Odd(50), Odd(50)));
        const int level = Pick(3);
        const float x = Value(-60, 60), y = Value(-60, 60), z = Value(-60, 60);
        if (Chance(2)) {
          api::OctreeBlock(octree, Any<TMesh>(), level, x, y, z, Value(0, 5) * Pick(2), Value(10, 500));
          return "OctreeBlock";
        }
        api::OctreeMesh(octree, Any<TMesh>(), level, x, y, z, Value(0, 5) * Pick(2), Value(10, 500));
        return "OctreeMesh";
      }
      case 3:
        if (shaders_.size() < 4) {
          shaders_.push_back(api::CreateShader("model", "attribute vec4 a;\nvarying vec4 c;\n"
                                               "void main() { c = a; gl_Position = ftransform(); }\n",
                                               "varying vec4 c;\nvoid main() { gl_FragColor = c; }\n"));
        }
        return "CreateShader";
      case 4: {
        auto shader = From(shaders_);
        switch (Pick(3)) {
          case 0: api::UseSurface(shader, "a", AnySurface(), Pick(8)); return "UseSurface";
          case 1: api::ShadeMesh(Any<TMesh>(), shader); return "ShadeMesh";
          default: api::ShadeSurface(AnySurface(), shader); return "ShadeSurface";
        }
      }
      case 5: {
        // A copy of a shaded surface, which no mesh takes before its shader may go.
        auto source = AnySurface();
        api::ShadeSurface(source, From(shaders_));
        if (auto copy = api::SurfaceCopy(source)) surfaces_.push_back(copy);
        return "SurfaceCopy (shaded)";
      }
      case 6:
        api::FreeShader(From(shaders_));
        return "FreeShader";
      default: return RenderStep();
    }
  }

  // A render pass through a small camera, then calls that read the render list it left.
  std::string RenderStep() {
    auto camera = Any<TCamera>();
    if (!camera) {
      camera = Keep(api::CreateCamera(Chance(2) ? Any() : nullptr));
      api::CameraViewport(camera, 0, 0, 64, 48);
      api::PositionEntity(camera, Value(-5, 5), Value(-5, 5), Odd(-30));
    }
    if (Chance(2)) {
      api::RenderWorld();
      return "RenderWorld";
    }
    switch (Pick(3)) {
      case 0:
        camera->RenderListAdd(Any<TMesh>());
        return "RenderListAdd";
      case 1:
        TCamera::UpdateEntityRender(Any(), camera);
        return "UpdateEntityRender";
      default:
        if (auto terrain = Any<TTerrain>()) terrain->UpdateTerrain();
        return "UpdateTerrain";
    }
  }

  // ---- Non-finite numbers --------------------------------------------------------------------

  // A rigid body whose four points hang below the body itself: each update builds the body from
  // points that follow it, so it runs away, to infinity and then NaN, mostly within 60 to 150
  // updates.
  std::shared_ptr<TEntity> NewHangingBody() {
    std::shared_ptr<TEntity> body = Chance(2) ? std::static_pointer_cast<TEntity>(Keep(api::CreatePivot(Any())))
                                              : std::static_pointer_cast<TEntity>(NewMesh());
    std::shared_ptr<TEntity> points[4];
    for (auto& point : points) {
      point = Keep(api::CreatePivot(body));
      api::PositionEntity(point, Value(-2, 2), Value(-3, -0.5f), Value(-2, 2));
    }
    if (auto r = api::CreateRigidBody(body, points[0], points[1], points[2], points[3])) rigid_bodies_.push_back(r);
    api::EntityType(body, 1);
    api::EntityRadius(body, Value(0.2f, 1));
    hanging_.push_back(body);
    return body;
  }
  // A hanging body (perhaps gone); now and then, or when there is none, any entity.
  std::shared_ptr<TEntity> Hanging() { return hanging_.empty() || Chance(6) ? Any() : From(hanging_); }

  std::shared_ptr<TTerrain> NewTerrain(const std::shared_ptr<TEntity>& parent) {
    // A few at a time: they are not on the entity list that keeps the world small.
    const auto grids =
        std::ranges::count_if(Terrain::terrain_list, [](Terrain* t) { return !dynamic_cast<OcTree*>(t); });
    if (grids >= 4) return Any<TTerrain>();
    if (Chance(3)) return Keep(api::CreateGeosphere(16 << Pick(2), parent));
    return Keep(api::CreateTerrain(8 << Pick(2), parent));
  }

  // Hanging bodies, and terrains, meshes, collisions and picks near them; cameras, lights, sprites,
  // emitters and fluids under them.
  std::string HangingStep() {
    auto body = Hanging();
    switch (Pick(9)) {
      case 0:
        NewHangingBody();
        return "hanging rigid body";
      case 1: {
        // A terrain under the body, colliding with it.
        auto terrain = NewTerrain(Chance(4) ? body : nullptr);
        api::PositionEntity(terrain, Odd(api::EntityX(body, 1) - 8), Odd(api::EntityY(body, 1) - 2),
                            Odd(api::EntityZ(body, 1) + 8), 1);
        api::EntityType(terrain, 2 + Pick(2));
        api::EntityPickMode(terrain, 2);
        return "terrain under a body";
      }
      case 2:
        if (auto terrain = Any<TTerrain>()) {
          const float x = api::EntityX(body, 1), y = api::EntityY(body, 1), z = api::EntityZ(body, 1);
          api::TerrainX(terrain, Odd(x), Odd(y), Odd(z));
          api::TerrainY(terrain, Odd(x), Odd(y), Odd(z));
          api::TerrainZ(terrain, Odd(x), Odd(y), Odd(z));
          api::TerrainHeight(terrain, Pick(34), Pick(34));
        }
        return "TerrainY at a body";
      case 3: {
        // A mesh beside the body, colliding and pickable.
        auto mesh = NewMesh();
        if (Chance(2)) {
          api::EntityParent(mesh, body, Pick(2));
        } else {
          api::PositionEntity(mesh, Odd(api::EntityX(body, 1)), Odd(api::EntityY(body, 1) - 1),
                              Odd(api::EntityZ(body, 1)), 1);
        }
        api::EntityType(mesh, 2 + Pick(2), Pick(2));
        api::EntityPickMode(mesh, 1 + Pick(3));
        api::MeshesIntersect(mesh, Any<TMesh>());
        return "mesh near a body";
      }
      case 4: {
        const float x = api::EntityX(body, 1), y = api::EntityY(body, 1), z = api::EntityZ(body, 1);
        switch (Pick(4)) {
          case 0:
            api::LinePick(Odd(x), Odd(y), Odd(z), Value(-20, 20), Value(-20, 20), Value(-20, 20), Value(0, 1));
            return "LinePick from a body";
          case 1: api::EntityPick(body, Value(1, 100)); return "EntityPick from a body";
          case 2: api::EntityVisible(body, Any()); return "EntityVisible from a body";
          default:
            api::TFormPoint(Odd(x), Odd(y), Odd(z), nullptr, Any());
            api::TFormVector(Odd(x), Odd(y), Odd(z), body, Any());
            api::TFormNormal(Odd(x), Odd(y), Odd(z), Any(), body);
            api::VectorPitch(Odd(x), Odd(y), Odd(z));
            api::VectorYaw(Odd(x), Odd(y), Odd(z));
            api::EntityDistance(body, Any());
            api::DeltaYaw(body, Any());
            api::DeltaPitch(Any(), body);
            return "TFormPoint and distances at a body";
        }
      }
      case 5: {
        // Something under the body, whose world position follows it.
        switch (Pick(7)) {
          case 0: {
            auto camera = Keep(api::CreateCamera(body));
            api::CameraViewport(camera, 0, 0, 64, 48);
            api::PointEntity(camera, Any(), Value(0, 90));
            return "camera under a body";
          }
          case 1: Keep(api::CreateLight(1 + Pick(3), body)); return "light under a body";
          case 2: {
            auto sprite = Keep(api::CreateSprite(body));
            api::SpriteRenderMode(sprite, 1 + Pick(3));
            return "sprite under a body";
          }
          case 3: Keep(api::CreateParticleEmitter(Any(), body)); return "emitter under a body";
          case 4: {
            auto fluid = Any<TFluid>();
            if (!fluid) fluid = Keep(api::CreateFluid());
            if (Chance(2)) api::EntityParent(fluid, body, Pick(2));
            else Keep(api::CreateBlob(fluid, Value(0.5f, 3), body));
            return "fluid or blob under a body";
          }
          case 5: Keep(api::CreateVoxelSprite(1 + Pick(3), body)); return "voxel sprite under a body";
          default: NewTerrain(body); return "terrain under a body (child)";
        }
      }
      case 6: {
        const int updates = 1 + Pick(24);
        for (int i = 0; i < updates; ++i) api::UpdateWorld(Odd(1));
        return "UpdateWorld (several)";
      }
      case 7: {
        auto camera = Any<TCamera>();
        if (!camera) {
          camera = Keep(api::CreateCamera(Chance(2) ? body : nullptr));
          api::CameraViewport(camera, 0, 0, 64, 48);
        }
        api::PointEntity(camera, body, Value(0, 90));
        api::CameraPick(camera, Value(0, 64), Value(0, 48));
        api::CameraProject(camera, Odd(api::EntityX(body, 1)), Odd(api::EntityY(body, 1)), Odd(api::EntityZ(body, 1)));
        api::EntityInView(camera, body);
        return "CameraPick toward a body";
      }
      default:
        api::RenderWorld();
        return "RenderWorld (near bodies)";
    }
  }

  // The float inputs of every family: entities, meshes and surfaces, animation, cameras, lights,
  // sprites and particles, textures, brushes, stencils and shadows, terrains and geospheres,
  // fluids and blobs, voxel sprites and actions.
  std::string FamilyStep() {
    switch (Pick(13)) {
      case 0:
        if (auto w = Any()) {
          switch (Pick(4)) {
            case 0: api::PositionEntity(w, Value(-50, 50), Value(-50, 50), Value(-50, 50), Pick(2)); break;
            case 1: api::RotateEntity(w, Value(-180, 180), Value(-180, 180), Value(-180, 180), Pick(2)); break;
            case 2: api::TurnEntity(w, Value(-90, 90), Value(-90, 90), Value(-90, 90), Pick(2)); break;
            default: api::TranslateEntity(w, Value(-5, 5), Value(-5, 5), Value(-5, 5), Pick(2)); break;
          }
          api::EntityAlpha(w, Value(0, 1));
          api::EntityColor(w, Value(0, 255), Value(0, 255), Value(0, 255));
          api::EntityShininess(w, Value(0, 1));
          api::EntityBox(w, Value(-1, 0), Value(-1, 0), Value(-1, 0), Value(0, 2), Value(0, 2), Value(0, 2));
        }
        return "entity numbers";
      case 1:
        if (auto mesh = Any<TMesh>()) {
          switch (Pick(5)) {
            case 0:
              api::FitMesh(mesh, Value(-2, 0), Value(-2, 0), Value(-2, 0), Value(0.1f, 4), Value(0.1f, 4),
                           Value(0.1f, 4), Pick(2));
              break;
            case 1: api::ScaleMesh(mesh, Value(0.5f, 2), Value(0.5f, 2), Value(0.5f, 2)); break;
            case 2: api::RotateMesh(mesh, Value(-180, 180), Value(-180, 180), Value(-180, 180)); break;
            case 3: api::PositionMesh(mesh, Value(-2, 2), Value(-2, 2), Value(-2, 2)); break;
            default: api::MeshCullRadius(mesh, Value(-1, 10)); break;
          }
        }
        return "mesh numbers";
      case 2:
        if (auto s = AnySurface(); s && api::CountVertices(s) > 0) {
          const int v = Pick(api::CountVertices(s));
          api::VertexCoords(s, v, Value(-2, 2), Value(-2, 2), Value(-2, 2));
          api::VertexNormal(s, v, Value(-1, 1), Value(-1, 1), Value(-1, 1));
          api::VertexTexCoords(s, v, Value(0, 1), Value(0, 1), Value(0, 1), Pick(2));
          api::VertexColor(s, v, Value(0, 255), Value(0, 255), Value(0, 255), Value(0, 1));
          if (Chance(4)) api::UpdateNormals(Any<TMesh>());
        }
        return "vertex numbers";
      case 3:
        if (auto w = Any()) {
          switch (Pick(4)) {
            case 0: api::AddAnimSeq(w, 1 + Pick(40)); break;  // room for the keys below
            case 1: api::SetAnimTime(w, Value(-2, 40), Pick(2)); break;
            case 2: api::SetAnimKey(w, Value(0, 40), Pick(2), Pick(2), Pick(2)); break;
            default: api::Animate(w, Pick(4), Value(-2, 2), Pick(2), Pick(10)); break;
          }
        }
        return "animation numbers";
      case 4: {
        auto camera = Any<TCamera>();
        if (!camera) {
          camera = Keep(api::CreateCamera(Chance(2) ? Any() : nullptr));
          api::CameraViewport(camera, 0, 0, 64, 48);
        }
        api::CameraZoom(camera, Value(0.1f, 4));
        api::CameraRange(camera, Value(0.1f, 2), Value(10, 1000));
        api::CameraFogMode(camera, Pick(2));
        api::CameraFogRange(camera, Value(0, 10), Value(10, 100));
        api::CameraClsColor(camera, Value(0, 255), Value(0, 255), Value(0, 255));
        api::CameraFogColor(camera, Value(0, 255), Value(0, 255), Value(0, 255));
        return "camera numbers";
      }
      case 5: {
        auto light = Any<TLight>();
        if (!light) light = Keep(api::CreateLight(1 + Pick(3), Chance(2) ? Any() : nullptr));
        api::LightRange(light, Value(0.1f, 100));
        api::LightConeAngles(light, Value(0, 90), Value(0, 90));
        api::LightColor(light, Value(0, 255), Value(0, 255), Value(0, 255));
        api::AmbientLight(Value(0, 255), Value(0, 255), Value(0, 255));
        return "light numbers";
      }
      case 6: {
        auto sprite = Any<TSprite>();
        if (!sprite) sprite = Keep(api::CreateSprite(Chance(2) ? Any() : nullptr));
        api::SpriteRenderMode(sprite, 1 + Pick(3));
        api::SpriteViewMode(sprite, 1 + Pick(4));
        api::HandleSprite(sprite, Value(-1, 1), Value(-1, 1));
        api::RotateSprite(sprite, Value(-180, 180));
        api::ScaleSprite(sprite, Value(0.1f, 3), Value(0.1f, 3));
        api::ParticleColor(sprite, Value(-255, 255), Value(-255, 255), Value(-255, 255), Value(0, 1));
        api::ParticleVector(sprite, Value(-1, 1), Value(-1, 1), Value(-1, 1));
        api::ParticleTrail(sprite, Pick(12));
        return "sprite and particle numbers";
      }
      case 7:
        if (auto emitter = Any<TParticleEmitter>()) {
          api::EmitterVector(emitter, Value(-1, 1), Value(-1, 1), Value(-1, 1));
          api::EmitterRate(emitter, Value(0.2f, 1.5f));
          api::EmitterParticleSpeed(emitter, Value(0, 2));
          api::EmitterVariance(emitter, Value(0, 1));
        }
        return "emitter numbers";
      case 8:
        if (auto t = From(textures_)) {
          api::PositionTexture(t, Value(-1, 1), Value(-1, 1));
          api::RotateTexture(t, Value(-180, 180));
          api::ScaleTexture(t, Value(0.1f, 4), Value(0.1f, 4));
        }
        if (auto b = From(brushes_)) {
          api::BrushColor(b, Value(0, 255), Value(0, 255), Value(0, 255));
          api::BrushAlpha(b, Value(0, 1));
          api::BrushShininess(b, Value(0, 1));
        }
        if (auto st = From(stencils_)) {
          api::StencilAlpha(st, Value(0, 1));
          api::StencilClsColor(st, Value(0, 255), Value(0, 255), Value(0, 255));
        }
        api::ShadowColor(Value(0, 255), Value(0, 255), Value(0, 255), Value(0, 255));
        return "texture, brush, stencil and shadow numbers";
      case 9: {
        auto terrain = NewTerrain(Chance(3) ? Any() : nullptr);
        if (auto geosphere = std::dynamic_pointer_cast<TGeosphere>(terrain)) {
          api::ModifyGeosphere(geosphere, Pick(40), Pick(20), Value(0, 1));
          if (Chance(4)) api::GeosphereHeight(geosphere, Value(0, 2));
        } else if (terrain && !std::dynamic_pointer_cast<TOcTree>(terrain)) {
          api::ModifyTerrain(terrain, Pick(33), Pick(33), Value(0, 1));
        }
        api::TerrainY(terrain, Value(-40, 40), Value(-40, 40), Value(-40, 40));
        return "terrain numbers";
      }
      case 10: {
        auto fluid = Any<TFluid>();
        if (!fluid) fluid = Keep(api::CreateFluid());
        switch (Pick(4)) {
          case 0: api::FluidThreshold(fluid, Value(0.1f, 2)); break;
          case 1: Keep(api::CreateBlob(fluid, Value(0.5f, 3), Chance(2) ? Any() : nullptr)); break;
          case 2:
            for (float& f : field_) f = Value(-1, 1);
            api::FluidArray(fluid, field_.data(), 1 + Pick(4), 1 + Pick(4), 1 + Pick(4));
            break;
          default:
            field_offset = Value(0, 2);
            api::FluidFunction(fluid, &Field);
            break;
        }
        return "fluid numbers";
      }
      case 11:
        if (auto sprite = Any<TVoxelSprite>()) {
          api::VoxelSpriteMaterial(sprite, From(materials_));
        } else {
          Keep(api::CreateVoxelSprite(1 + Pick(3), Chance(2) ? Any() : nullptr));
        }
        return "voxel sprite";
      default: return ActionStep();
    }
  }

  std::string ActionStep() {
    if (auto action = From(actions_); action && Chance(3)) {
      switch (Pick(3)) {
        case 0: api::AppendAction(action, From(actions_)); return "AppendAction";
        case 1: api::EndAction(action); return "EndAction";
        default: api::FreeAction(action); return "FreeAction";
      }
    }
    auto w = Any();
    api::ActionP action;
    switch (Pick(11)) {
      case 0: action = api::ActionMoveBy(w, Value(-5, 5), Value(-5, 5), Value(-5, 5), Value(0.1f, 2)); break;
      case 1: action = api::ActionTurnBy(w, Value(-90, 90), Value(-90, 90), Value(-90, 90), Value(0.1f, 2)); break;
      case 2: action = api::ActionVector(w, Value(-1, 1), Value(-1, 1), Value(-1, 1)); break;
      case 3: action = api::ActionMoveTo(w, Value(-5, 5), Value(-5, 5), Value(-5, 5), Value(0.1f, 2)); break;
      case 4: action = api::ActionTurnTo(w, Value(-90, 90), Value(-90, 90), Value(-90, 90), Value(0.1f, 2)); break;
      case 5: action = api::ActionScaleTo(w, Value(0.5f, 2), Value(0.5f, 2), Value(0.5f, 2), Value(0.01f, 1)); break;
      case 6: action = api::ActionFadeTo(w, Value(0, 1), Value(0.01f, 1)); break;
      case 7: action = api::ActionTintTo(w, Value(0, 255), Value(0, 255), Value(0, 255), Value(0.1f, 10)); break;
      case 8:
        action = api::ActionTrackByPoint(w, Hanging(), Value(-2, 2), Value(-2, 2), Value(-2, 2), Value(0.1f, 2));
        break;
      case 9: action = api::ActionTrackByDistance(w, Hanging(), Value(0, 10), Value(0.1f, 2)); break;
      default: action = api::ActionNewtonian(w, Value(0, 1)); break;
    }
    if (action) actions_.push_back(action);
    return "action";
  }

  static std::vector<std::shared_ptr<TBone>> Wrappers(const BoneMirror& mirror) {
    std::vector<std::shared_ptr<TBone>> out;
    for (const auto& b : mirror) out.push_back(b);
    return out;
  }

  // ---- Checks --------------------------------------------------------------------------------

  static std::vector<Surface*> Instances(const SurfaceMirror& mirror) {
    std::vector<Surface*> out;
    for (const auto& s : mirror) out.push_back(s->instance);
    return out;
  }

  void ExpectParentsAgree() {
    std::vector<Entity*> walk{Global::root_ent};
    for (size_t i = 0; i < walk.size(); ++i) {
      for (Entity* c : walk[i]->child_list) {
        // A child of the root may name the root or nothing.
        const bool agree = c->parent == walk[i] || (walk[i] == Global::root_ent && c->parent == nullptr);
        ASSERT_TRUE(agree) << "parent pointer and child list differ";
        walk.push_back(c);
      }
    }
  }

  void ExpectMeshMirrors() {
    for (const auto& w : Filed(TEntity::entity_map)) {
      auto mesh = std::dynamic_pointer_cast<TMesh>(w);
      if (!mesh) continue;
      auto* m = static_cast<Mesh*>(mesh->instance);
      EXPECT_EQ(Instances(*mesh->surf_list), m->surf_list) << "surface mirror";
      EXPECT_EQ(Instances(*mesh->anim_surf_list), m->anim_surf_list) << "animated surface mirror";
      std::vector<Entity*> bones, engine_bones;
      for (const auto& b : *mesh->bones) bones.push_back(b->instance);
      for (Bone* b : m->bones)
        if (b) engine_bones.push_back(b);
      EXPECT_EQ(bones, engine_bones) << "bone mirror";
    }
  }

  // Reads each filed wrapper's engine object: a freed one is a sanitizer report.
  void TouchFiledWrappers() {
    volatile float sink = 0;
    for (const auto& s : Filed(TSurface::surface_map)) {
      if (earlier_.count(s.get())) continue;
      ASSERT_NE(s->instance, nullptr);
      sink = sink + static_cast<float>(s->instance->no_verts) + s->VertexX(0);
      if (s->brush && s->brush->instance) sink = sink + s->brush->instance->red;
    }
    for (const auto& b : Filed(TBrush::instance_map)) {
      if (earlier_.count(b.get())) continue;
      ASSERT_NE(b->instance, nullptr);
      sink = sink + b->instance->red;
    }
    for (const auto& t : Filed(TTexture::instance_map)) {
      if (earlier_.count(t.get())) continue;
      ASSERT_NE(t->instance, nullptr);
      sink = sink + static_cast<float>(t->instance->width);
    }
    for (const auto& m : Filed(TMatrix::instance_map)) {
      if (earlier_.count(m.get())) continue;
      ASSERT_NE(m->instance, nullptr);
      sink = sink + m->instance->grid[0];
    }
    for (const auto& k : Filed(TAnimationKeys::instance_map)) {
      if (earlier_.count(k.get())) continue;
      ASSERT_NE(k->instance, nullptr);
      sink = sink + static_cast<float>(k->instance->frames);
    }
    for (const auto& st : Filed(TStencil::stencil_map)) {
      if (earlier_.count(st.get())) continue;
      ASSERT_NE(st->instance, nullptr);
      sink = sink + static_cast<float>(st->instance->meshes.size());
    }
    for (const auto& e : Filed(TEntity::entity_map)) sink = sink + e->instance->px;
  }

  void ExpectTextureMirrors() {
    const auto expected = [](const std::vector<Texture*>& engine) {
      std::vector<TTexture*> out;
      for (Texture* t : engine)
        if (auto w = TTexture::instance_map.Mirrored(t)) out.push_back(w.get());
      return out;
    };
    const auto items = [](const TextureMirror& mirror) {
      std::vector<TTexture*> out;
      for (const auto& w : mirror) out.push_back(w.get());
      return out;
    };
    EXPECT_EQ(items(*TTexture::tex_list), expected(Texture::tex_list));
    EXPECT_EQ(items(*TTexture::tex_list_all), expected(Texture::tex_list_all));
  }

  void ExpectGoneAnswerNothing() {
    for (const auto& w : entities_) {
      if (w->instance != nullptr) continue;
      EXPECT_EQ(w->exists, 0);
      EXPECT_EQ(w->CountChildren(), 0);
      EXPECT_TRUE(w->child_list->IsEmpty());
    }
    for (const auto& s : surfaces_) {
      if (s->instance == nullptr) {
        EXPECT_EQ(s->CountVertices(), 0);
      }
    }
  }

  // Reads each filed entity's parents up to the top: a freed one is a sanitizer report.
  void TouchParents() {
    volatile float sink = 0;
    for (const auto& w : Filed(TEntity::entity_map))
      for (const Entity* p = w->instance->parent; p != nullptr; p = p->parent) sink = sink + p->px;
  }

  // A held constraint or rigid body wrapper names a listed record or nothing; a material's, a
  // loaded material or nothing.
  void ExpectRecordsHeld() {
    for (const auto& c : constraints_) {
      if (Constraint* k = TConstraint::GetInstance(c)) {
        ASSERT_NE(std::find(Constraint::constraint_list.begin(), Constraint::constraint_list.end(), k),
                  Constraint::constraint_list.end());
      }
    }
    for (const auto& r : rigid_bodies_) {
      if (RigidBody* k = TRigidBody::GetInstance(r)) {
        ASSERT_NE(std::find(RigidBody::rigid_body_list.begin(), RigidBody::rigid_body_list.end(), k),
                  RigidBody::rigid_body_list.end());
      }
    }
    for (const auto& s : shadows_) {
      if (ShadowObject* k = TShadowObject::GetInstance(s)) {
        const auto& all = ShadowObject::AllShadows();
        ASSERT_NE(std::find(all.begin(), all.end(), k), all.end());
      }
    }
    for (const auto& m : materials_) {
      if (Texture* t = TTexture::GetInstance(m)) {
        ASSERT_NE(std::find(Texture::Materials().begin(), Texture::Materials().end(), t), Texture::Materials().end());
      }
    }
  }

  void Check(const std::string& where) {
    SCOPED_TRACE(where);
    ExpectParentsAgree();
    TouchParents();
    ExpectRecordsHeld();
    ExpectMirrorsHold();
    ExpectMeshMirrors();
    TouchFiledWrappers();
    ExpectTextureMirrors();
    ExpectGoneAnswerNothing();
  }

  static constexpr uint64_t kRecordStart = 14695981039346656037ull;  // FNV-1a's offset basis
  std::mt19937 rng_;
  Serials serials_;
  uint64_t record_ = kRecordStart;
  std::set<const Object*> earlier_;
  std::vector<std::shared_ptr<TEntity>> entities_;
  std::vector<std::shared_ptr<TSurface>> surfaces_;
  std::vector<std::shared_ptr<TBrush>> brushes_;
  std::vector<std::shared_ptr<TTexture>> textures_;
  std::vector<std::shared_ptr<TStencil>> stencils_;
  std::vector<std::shared_ptr<TTexture>> materials_;
  std::vector<std::shared_ptr<TConstraint>> constraints_;
  std::vector<std::shared_ptr<TRigidBody>> rigid_bodies_;
  std::vector<std::shared_ptr<TShadowObject>> shadows_;
  std::vector<std::shared_ptr<TShader>> shaders_;
  std::vector<std::shared_ptr<TAction>> actions_;
  std::vector<std::shared_ptr<TEntity>> hanging_;
  std::vector<float> field_ = std::vector<float>(4 * 4 * 4);  // a fluid's array; never resized
  float ambient_[3] = {}, shadow_colour_[4] = {};
  std::string sheet_, strip_;
};

TEST_F(ObjectModelTest, RandomSequencesLeaveNothingFreedWithinReach) {
  const int seeds = EnvInt("OBJECT_MODEL_SEEDS", 20);
  const int steps = EnvInt("OBJECT_MODEL_STEPS", 2000);
  const int first = EnvInt("OBJECT_MODEL_FIRST_SEED", 1);
  TGlobal::Collisions(1, 2, 1, 1);
  TGlobal::Collisions(2, 1, 2, 2);
  Watchdog dog(std::chrono::seconds(60));  // a step that never ends aborts, named
  for (int seed = first; seed < first + seeds; ++seed)
    if (!RunSeed(seed, steps, dog)) return;
}

// A seed's record (each step's call, the serial of every object it picked, and the entities and
// their positions after it) is the same when the seed runs twice in this process and once in a
// fresh one: the heap addresses differ each time, the calls and their outcome do not.
TEST_F(ObjectModelTest, ASeedMakesTheSameCallsInThisProcessAndInAFreshOne) {
  constexpr int kSeed = 3, kSteps = 400;
  Watchdog dog(std::chrono::seconds(60));
  if (const char* out = std::getenv("OBJECT_MODEL_RECORD_TO")) {  // the fresh process
    ASSERT_TRUE(RunSeed(kSeed, kSteps, dog));
    std::ofstream(out) << record_;
    return;
  }
  ASSERT_TRUE(RunSeed(kSeed, kSteps, dog));
  const uint64_t first = record_;
  ASSERT_TRUE(RunSeed(kSeed, kSteps, dog));
  EXPECT_EQ(record_, first) << "the seed's second run in this process made other calls";

  const std::filesystem::path dir = testfiles::ProcessFolder("object_model");
  const std::string out = (dir / "fresh-record.txt").string(), log = (dir / "fresh-run.log").string();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // The fresh process's heap is laid out otherwise: under the address sanitizer, with no
  // quarantine, freed blocks are used again at once, as a plain allocator does.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string options = "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":quarantine_size_mb=0";
  ASSERT_EQ(RunAlone(name, {"OBJECT_MODEL_RECORD_TO=" + out, options}, log), 0)
      << "the fresh run failed; its output: " << log;
  uint64_t fresh = 0;
  std::ifstream(out) >> fresh;
  EXPECT_EQ(fresh, first) << "the seed's run in a fresh process made other calls";
}

}  // namespace
