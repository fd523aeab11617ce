// Random sequences of binding calls against the mirror invariant: after every step each mirror
// holds, in engine order, the wrapper its map finds for each entry of its engine list; every filed
// wrapper wraps a live entity; every wrapper whose entity went answers 0. Lights need the GL
// context, so the sequences run on it. Wrappers are picked by creation serial (serials.h), so a
// seed makes the same calls on every run.
#include <random>
#include <string>
#include <vector>

#include "binding_fixture.h"
#include "engine/commands/commands.h"
#include "serials.h"
#include "support/gl_context.h"

using namespace bindingtest;

namespace {

class MirrorModelTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    ClearEngineScene();
    TGlobal::InitGlobals();
    TGlobal::current_camera.reset();
  }
  void TearDown() override {
    ClearEngineScene();
    ExpectMirrorsHold("after the last clear");
    EXPECT_EQ(TEntity::entity_map.Count(), 1u);
    GLTest::TearDown();
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // A random wrapper from the map (the root included when allowed), or none. The map's own order
  // follows heap addresses: the pick goes by creation serial, so a seed replays.
  std::shared_ptr<TEntity> AnyWrapper(bool root_ok) {
    std::vector<std::shared_ptr<TEntity>> all = InSerialOrder(
        serials_, TEntity::entity_map, [](const std::shared_ptr<TEntity>&) { return true; },
        [](Serials& serials) { GiveEntitySerials(serials); });
    if (!root_ok) std::erase(all, TGlobal::root_pivot);
    if (all.empty() || Pick(5) == 0) return nullptr;
    return all[Pick(static_cast<int>(all.size()))];
  }

  std::vector<Entity*> Unwrapped() {
    std::vector<Entity*> out;
    std::vector<Entity*> walk{Global::root_ent};
    for (size_t i = 0; i < walk.size(); ++i) {
      for (Entity* c : walk[i]->child_list) {
        walk.push_back(c);
        if (!TEntity::GetObject(c)) out.push_back(c);
      }
    }
    return out;
  }

  void Keep(const std::shared_ptr<TEntity>& w) {
    if (w) made_.push_back(w);
  }

  std::string Step() {
    switch (Pick(14)) {
      case 0:
      case 1: Keep(TPivot::CreatePivot(AnyWrapper(false))); return "CreatePivot";
      case 2: Keep(TCamera::CreateCamera(AnyWrapper(false))); return "CreateCamera";
      case 3: Keep(TLight::CreateLight(1 + Pick(3), AnyWrapper(false))); return "CreateLight";
      case 4:
        if (auto w = AnyWrapper(false)) Keep(w->CopyEntity(AnyWrapper(false)));
        return "CopyEntity";
      case 5: {
        auto loose = Unwrapped();
        if (loose.empty()) return "wrap (none)";
        Entity* e = loose[Pick(static_cast<int>(loose.size()))];
        if (auto* c = dynamic_cast<Camera*>(e)) Keep(TCamera::CreateObject(c));
        else if (auto* l = dynamic_cast<Light*>(e)) Keep(TLight::CreateObject(l));
        else if (auto* p = dynamic_cast<Pivot*>(e)) Keep(TPivot::CreateObject(p));
        return "wrap later";
      }
      case 6:
        if (auto w = AnyWrapper(false)) w->EntityParent(AnyWrapper(false), Pick(2));
        return "EntityParent";
      case 7:
        if (auto w = AnyWrapper(false)) w->SetParent(AnyWrapper(false));
        return "SetParent";
      case 8:
        if (auto w = AnyWrapper(false)) w->EntityPickMode(Pick(3), 0);
        return "EntityPickMode";
      case 9:
        if (auto w = AnyWrapper(false)) w->Animate(1, 1, 0, 0);
        return "Animate";
      case 10:
      case 11:
        if (auto w = AnyWrapper(false)) w->FreeEntity();
        return "FreeEntity";
      case 12: {
        // A free the engine starts itself: the binding hears of it through the free hook.
        auto loose = Unwrapped();
        if (!loose.empty()) commands::FreeEntity(loose[Pick(static_cast<int>(loose.size()))]);
        return "engine free";
      }
      default:
        if (Pick(4) == 0) {
          ForgetWorld(1, 0, 0);
          commands::ClearWorld(1, 0, 0);
          return "world clear";
        }
        if (auto w = AnyWrapper(false); w && Pick(2) == 0)
          if (auto* p = dynamic_cast<Pivot*>(w->instance)) Keep(TPivot::CreateObject(p));
        return "second CreateObject";
    }
  }

  void ExpectGoneWrappersAnswerNothing() {
    for (const auto& w : made_) {
      if (w->instance != nullptr) continue;
      EXPECT_EQ(w->exists, 0);
      EXPECT_EQ(w->CountChildren(), 0);
      EXPECT_EQ(w->EntityX(0), 0);
      EXPECT_FALSE(w->GetParent());
      EXPECT_TRUE(w->child_list->IsEmpty());
      EXPECT_FALSE(TEntity::entity_list->Contains(w));
    }
  }

  std::mt19937 rng_;
  Serials serials_;
  std::vector<std::shared_ptr<TEntity>> made_;
};

TEST_F(MirrorModelTest, RandomSequencesKeepEveryMirrorInStep) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    rng_.seed(seed);
    made_.clear();
    serials_.Clear();
    ClearEngineScene();
    for (int step = 0; step < 120; ++step) {
      const std::string what = Step();
      ExpectMirrorsHold("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + what);
      ExpectGoneWrappersAnswerNothing();
      if (HasFailure()) return;
    }
  }
}

}  // namespace
