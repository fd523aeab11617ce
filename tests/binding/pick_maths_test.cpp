// Picking and maths wrappers: TVector, TMatrix and TQuaternion against double-precision sums, the
// box helpers (far triangles included), and picks through a camera counted from the top row.
#include <cmath>
#include <random>
#include <string>

#include "binding_fixture.h"
#include "engine/commands/commands.h"
#include "engine/scene/matrix.h"
#include "engine/scene/quaternion.h"

using namespace bindingtest;

namespace {

constexpr double kPi = 3.14159265358979323846;
double Rad(double degrees) { return degrees * kPi / 180; }
double Deg(double radians) { return radians * 180 / kPi; }

// ---- TVector -------------------------------------------------------------------------------------

TEST(VectorTest, ArithmeticMatchesDoublePrecision) {
  // A fixed seed makes every run draw the same 200 vector pairs, so a failing case can be
  // reproduced.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> any(-50, 50);
  for (int i = 0; i < 200; ++i) {
    auto a = TVector::Create(any(rng), any(rng), any(rng));
    auto b = TVector::Create(any(rng), any(rng), any(rng));
    // The components are widened to double so the reference sums carry no float rounding. Products
    // reach 2500, where floats are about 2.4e-4 apart, hence the 1e-3 tolerance; dot sums reach
    // 7500, hence 1e-2.
    const double ax = a->x, ay = a->y, az = a->z, bx = b->x, by = b->y, bz = b->z;
    auto c = a->Cross(*b);
    EXPECT_NEAR(c->x, ay * bz - az * by, 1e-3);
    EXPECT_NEAR(c->y, az * bx - ax * bz, 1e-3);
    EXPECT_NEAR(c->z, ax * by - ay * bx, 1e-3);
    EXPECT_NEAR(a->Dot(*b), ax * bx + ay * by + az * bz, 1e-2);
    const double length = std::sqrt(ax * ax + ay * ay + az * az);
    EXPECT_NEAR(a->Length(), length, 1e-4);
    auto n = a->Copy();
    n->Normalize();
    EXPECT_NEAR(n->x, ax / length, 1e-6);
    EXPECT_NEAR(n->Length(), 1, 1e-6);
    // n is unit length here, so after SetLength(3) each component is 3 times the normalized one.
    n->SetLength(3);
    EXPECT_NEAR(n->z, 3 * az / length, 1e-5);
    // The yaw reference is atan2(-x, z) in degrees, so +z gives 0 and +x gives -90. Pitch is the
    // angle from +y less 90, so straight up gives -90.
    EXPECT_NEAR(TVector::VectorYaw(a->x, a->y, a->z), Deg(std::atan2(-ax, az)), 1e-4);
    EXPECT_NEAR(TVector::VectorPitch(a->x, a->y, a->z), Deg(std::atan2(std::hypot(ax, az), ay)) - 90, 1e-4);
  }
}

// Normalize must not divide by the zero length. The vector stays exactly zero, and SetLength
// cannot give it any length.
TEST(VectorTest, ZeroVectorStaysZero) {
  auto zero = TVector::Create(0, 0, 0);
  zero->Normalize();
  EXPECT_EQ(zero->x, 0);
  EXPECT_EQ(zero->y, 0);
  EXPECT_EQ(zero->z, 0);
  EXPECT_EQ(zero->SetLength(5), 0);
  EXPECT_EQ(zero->Length(), 0);
}

// Differences of 5e-5 and 9e-5 compare equal and 1e-3 does not, which puts the tolerance between
// them. The sign is -1 when this vector's differing component is the smaller, and 1 when it is the
// larger.
TEST(VectorTest, CompareWithinTheTolerance) {
  const struct {
    float ox, oy, oz;
    int want;
  } cases[] = {
      {1.00005f, 2, 3, 0}, {1.001f, 2, 3, -1}, {0.999f, 2, 3, 1},
      {1, 2.001f, 3, -1},  {1, 2, 2.999f, 1},  {1, 2, 3.00009f, 0},
  };
  auto v = TVector::Create(1, 2, 3);
  for (const auto& c : cases) {
    // The trace labels any failure with the case's coordinates.
    SCOPED_TRACE(std::to_string(c.ox) + " " + std::to_string(c.oy) + " " + std::to_string(c.oz));
    EXPECT_EQ(v->Compare(*TVector::Create(c.ox, c.oy, c.oz)), c.want);
  }
}

// For the last case, atan2(hypot(0, 1), 1) is 45 degrees, and 45 - 90 gives the pitch -45.
TEST(VectorTest, YawAndPitchSigns) {
  const struct {
    float x, y, z, yaw, pitch;
  } cases[] = {
      {0, 0, 1, 0, 0},      // ahead
      {1, 0, 0, -90, 0},    // right
      {-1, 0, 0, 90, 0},    // left
      {0, 1, 0, 0, -90},    // straight up
      {0, -1, 0, 0, 90},    // straight down
      {0, 1, 1, 0, -45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z));
    EXPECT_NEAR(TVector::VectorYaw(c.x, c.y, c.z), c.yaw, 1e-4);
    EXPECT_NEAR(TVector::VectorPitch(c.x, c.y, c.z), c.pitch, 1e-4);
  }
}

// ---- TMatrix and TQuaternion ---------------------------------------------------------------------

// The 4x4 product a x b of column-major matrices, in double precision.
void Product(const float* a, const float* b, double* out) {
  // The matrices are column-major, so element (row, col) sits at col*4+row. The sum multiplies
  // a(row, k) at k*4+row by b(k, col) at col*4+k, in double precision.
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += double(a[k * 4 + row]) * b[col * 4 + k];
      out[col * 4 + row] = sum;
    }
}

TEST(MatrixTest, InverseOfRotationAndTranslationUndoesIt) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> angle(-180, 180), shift(-100, 100);
  for (int i = 0; i < 100; ++i) {
    auto m = TMatrix::CreateMatrix();
    m->Translate(shift(rng), shift(rng), shift(rng));
    m->Rotate(angle(rng), angle(rng), angle(rng));
    auto inverse = m->Inverse();
    double product[16];
    Product(m->grid, inverse->grid, product);
    // Since k%5 == 0 picks indices 0, 5, 10 and 15, the diagonal must be 1 and every other element
    // 0.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(product[k], k % 5 == 0 ? 1 : 0, 1e-4) << "element " << k;
  }
}

// On a plain matrix the scale reads back exactly. After a random rotation each axis column's
// length must still equal its scale, within a tolerance relative to that scale.
TEST(MatrixTest, ScaleIsTheLengthOfEachAxisColumn) {
  auto plain = TMatrix::CreateMatrix();
  plain->Scale(2, 3, 4);
  auto s = plain->GetMatrixScale();
  EXPECT_FLOAT_EQ(s->x, 2);
  EXPECT_FLOAT_EQ(s->y, 3);
  EXPECT_FLOAT_EQ(s->z, 4);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> angle(-180, 180), size(0.1f, 10);
  for (int i = 0; i < 50; ++i) {
    const float sx = size(rng), sy = size(rng), sz = size(rng);
    auto m = TMatrix::CreateMatrix();
    m->Rotate(angle(rng), angle(rng), angle(rng));
    m->Scale(sx, sy, sz);
    auto scale = m->GetMatrixScale();
    EXPECT_NEAR(scale->x, sx, 1e-5 * sx);
    EXPECT_NEAR(scale->y, sy, 1e-5 * sy);
    EXPECT_NEAR(scale->z, sz, 1e-5 * sz);
  }
}

// The axis comes from the cube -1..1. Draws shorter than 0.1 are skipped so the normalizing
// division never nears zero.
TEST(MatrixTest, QuaternionRoundTripMatchesTheRotation) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(-1, 1), turn(-170, 170);
  for (int i = 0; i < 100; ++i) {
    double ax = unit(rng), ay = unit(rng), az = unit(rng);
    const double len = std::sqrt(ax * ax + ay * ay + az * az);
    if (len < 0.1) continue;
    ax /= len;
    ay /= len;
    az /= len;
    const double a = turn(rng);
    // The unit quaternion of a turn by a about the axis, in double precision.
    const double qx = ax * std::sin(Rad(a) / 2), qy = ay * std::sin(Rad(a) / 2), qz = az * std::sin(Rad(a) / 2);
    const double qw = std::cos(Rad(a) / 2);
    float fx, fy, fz, fw;
    TMatrix::Quaternion_FromAngleAxis(float(a), float(ax), float(ay), float(az), fx, fy, fz, fw);
    // q and -q are the same rotation. A negative dot product means the engine chose the other
    // sign, so both comparisons flip it: an engine w of -0.9 against a reference 0.9 becomes 0.9.
    const double sign = (fw * qw + fx * qx + fy * qy + fz * qz) < 0 ? -1 : 1;
    EXPECT_NEAR(sign * fw, qw, 1e-5);
    EXPECT_NEAR(sign * fx, qx, 1e-5);
    auto m = TMatrix::CreateMatrix();
    m->FromQuaternion(fx, fy, fz, fw);
    float rx, ry, rz, rw;
    m->ToQuat(rx, ry, rz, rw);
    const double norm = std::sqrt(double(rx) * rx + double(ry) * ry + double(rz) * rz + double(rw) * rw);
    const double s2 = (rw * fw + rx * fx + ry * fy + rz * fz) < 0 ? -1 : 1;
    EXPECT_NEAR(s2 * rx / norm, fx, 1e-4);
    EXPECT_NEAR(s2 * rw / norm, fw, 1e-4);
    // The matrix is a rotation: its axis columns are unit length.
    auto scale = m->GetMatrixScale();
    EXPECT_NEAR(scale->x, 1, 1e-5);
  }
}

// The wrapper's x, y, z and w point into the engine record, so writing through x is seen in
// instance->x. The identity quaternion, first argument 1 and the rest 0, must give exactly the
// identity matrix.
TEST(MatrixTest, QuaternionWrapperPointsAtItsRecord) {
  auto q = TQuaternion::CreateQuaternion();
  EXPECT_EQ(*q->w, 0);  // a new engine quaternion is all zero
  *q->x = 0.5f;
  EXPECT_EQ(q->instance->x, 0.5f);
  auto m = TMatrix::CreateMatrix();
  TQuaternion::QuatToMat(1, 0, 0, 0, m);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(m->grid[k], k % 5 == 0 ? 1.0f : 0.0f);
}

// ---- Boxes ---------------------------------------------------------------------------------------

TEST(BoxTest, TriangleBoundsHoldFarAway) {
  // Bounds come out as the minimum x, y, z, then the maximum. Floats near 2e6 to 3e6 are 0.125 to
  // 0.25 apart, so exact equality there shows the bounds are the corner values themselves.
  const struct {
    const char* what;
    float v[9];
    float box[6];
  } cases[] = {
      {"near the origin", {0, 1, 2, -1, 5, 0, 3, -2, 1}, {-1, -2, 0, 3, 5, 2}},
      {"beyond +1000000 on x", {2e6f, 0, 0, 3e6f, 1, 0, 2.5e6f, 0, 1}, {2e6f, 0, 0, 3e6f, 1, 1}},
      {"beyond -1000000 on y", {0, -2e6f, 0, 1, -3e6f, 0, 0, -2.5e6f, 1}, {0, -3e6f, 0, 1, -2e6f, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    float b[6];
    TriangleBounds(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.v[6], c.v[7], c.v[8], b[0], b[1], b[2], b[3],
                   b[4], b[5]);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(b[k], c.box[k]) << k;
  }
}

// The corners (1, -1, 5) and (-2, 3, 0) are reordered into the minimum (-2, -1, 0) and the maximum
// (1, 3, 5).
TEST(BoxTest, OverlapTests) {
  float b[6];
  OrderBoxCorners(1, -1, 5, -2, 3, 0, b[0], b[1], b[2], b[3], b[4], b[5]);
  const float ordered[6] = {-2, -1, 0, 1, 3, 5};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(b[k], ordered[k]);
  // Boxes that only touch count as overlapping, while a 0.01 gap does not. Overlap on x and y
  // alone is not enough.
  EXPECT_EQ(BoxesOverlap(0, 0, 0, 1, 1, 1, 1, 0, 0, 2, 1, 1), 1);  // sharing a face
  EXPECT_EQ(BoxesOverlap(0, 0, 0, 1, 1, 1, 1.01f, 0, 0, 2, 1, 1), 0);
  EXPECT_EQ(BoxesOverlap(0, 0, 0, 1, 1, 1, 0.5f, 0.5f, 2, 2, 2, 3), 0);  // apart on z only
  // The box corner nearest (2, 2, 2) is sqrt(3), about 1.732, away. A radius just above that
  // overlaps, and 1.7 does not.
  EXPECT_EQ(SphereBoxOverlap(0, 0, 0, 1, 1, 1, 2, 2, 2, std::sqrt(3.0f) + 1e-4f), 1);
  EXPECT_EQ(SphereBoxOverlap(0, 0, 0, 1, 1, 1, 2, 2, 2, 1.7f), 0);
  EXPECT_EQ(SphereBoxOverlap(0, 0, 0, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0), 1);  // centre inside
}

// ---- Picking -------------------------------------------------------------------------------------

using PickTest = BindingTest;

TEST_F(PickTest, CameraPickCountsRowsFromTheTop) {
  // The screen size is global, so the original values are restored at the end of the test.
  const int saved_width = Global::width, saved_height = Global::height;
  Global::width = 200;
  Global::height = 100;
  auto camera = TCamera::CreateCamera(nullptr);
  auto* c = static_cast<Camera*>(camera->instance);
  // Identity view and projection: the viewport maps straight onto -1..1.
  for (int k = 0; k < 16; ++k) c->mod_mat[k] = c->proj_mat[k] = k % 5 == 0 ? 1.0f : 0.0f;
  const int viewport[4] = {0, 0, 200, 100};
  std::copy(viewport, viewport + 4, c->Viewport);
  auto target = TPivot::CreatePivot(nullptr);
  target->PositionEntity(0, 0.75f, 0, 1);
  target->EntityRadius(0.3f, 0.3f);
  target->EntityPickMode(1, 0);
  // With identity matrices, column 100 maps to x 0 and the top row to y 1. The ray passes 0.25
  // from the pivot at y 0.75, inside its radius 0.3, and is picked near y 1. The bottom row maps
  // to y -1 and misses. Row 5 maps to about y 0.9, 0.15 from the centre, and hits.
  EXPECT_EQ(camera->CameraPick(100, 0), target);  // the top row: engine y 100
  EXPECT_NEAR(TPick::PickedY(), 0.75f + 0.25f, 0.06f);
  EXPECT_FALSE(camera->CameraPick(100, 100));  // the bottom row misses
  EXPECT_EQ(TPick::CameraPick(camera, 100, 5), target);
  EXPECT_EQ(TPick::PickedEntity(), target);
  // The picked_ent field and the value behind picked_y must agree with the accessors.
  EXPECT_EQ(TPick::picked_ent, target);
  EXPECT_FLOAT_EQ(*TPick::picked_y, TPick::PickedY());
  Global::width = saved_width;
  Global::height = saved_height;
  // This drops the global reference to the camera made in this test.
  TGlobal::current_camera.reset();
}

// The line toward +z reaches the wrapped pivot at z 10, and the line toward -z reaches the bare
// engine pivot at z -10. For the bare pivot the engine reports a picked entity, but the
// wrapper-side pick answers none.
TEST_F(PickTest, LinePickAnswersWrappersOnly) {
  auto wrapped = TPivot::CreatePivot(nullptr);
  wrapped->EntityPickMode(1, 0);
  wrapped->EntityRadius(1, 1);
  wrapped->PositionEntity(0, 0, 10, 1);
  Pivot* bare = Pivot::CreatePivot(nullptr);
  commands::EntityPickMode(bare, 1, 0);
  commands::PositionEntity(bare, 0, 0, -10, 1);
  EXPECT_EQ(TPick::LinePick(0, 0, 0, 0, 0, 20, 0), wrapped);
  EXPECT_EQ(wrapped->LinePick(0, 0, 0, 0, 0, 20, 0), wrapped);
  EXPECT_FALSE(TPick::LinePick(0, 0, 0, 0, 0, -20, 0));  // hits the unwrapped pivot
  EXPECT_NE(commands::PickedEntity(), nullptr);
  EXPECT_FALSE(TPick::PickedEntity());
  // The pick mirror is rebuilt while an unwrapped pickable entity is in the engine's list, and
  // ExpectMirrorsHold must still pass.
  TPick::CopyList_(TPick::pick_list);
  ExpectMirrorsHold();
}

TEST_F(PickTest, PickedEntityLetsGoOfAFreedEntity) {
  auto wrapped = TPivot::CreatePivot(nullptr);
  wrapped->EntityPickMode(1, 0);
  wrapped->PositionEntity(0, 0, 5, 1);
  // The ASSERTs stop the test when the pick fails, because the checks after the free would then
  // prove nothing.
  ASSERT_EQ(TPick::LinePick(0, 0, 0, 0, 0, 10, 0), wrapped);
  ASSERT_EQ(TPick::PickedEntity(), wrapped);
  wrapped->FreeEntity();
  // Freeing the picked entity clears picked_ent, so PickedEntity cannot hand back a retired
  // wrapper.
  EXPECT_FALSE(TPick::picked_ent);
  EXPECT_FALSE(TPick::PickedEntity());
}

}  // namespace
