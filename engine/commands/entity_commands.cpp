// Entity commands: hierarchy, names, placement, appearance, animation and collision. Each
// forwards to the Entity operation of the same name; the appearance setters and EntityOrder pass
// the children switch off, so a command changes the entity given and never its children.
#include <string>

#include "engine/commands/commands.h"
#include "engine/geometry/surface.h"
#include "engine/scene/brush.h"
#include "engine/scene/entity.h"
#include "engine/scene/pivot.h"

namespace commands {

// ---- Hierarchy and names ----

Pivot* CreatePivot(Entity* parent) { return Pivot::CreatePivot(parent); }
Entity* CopyEntity(Entity* ent, Entity* parent) { return ent->CopyEntity(parent); }
void FreeEntity(Entity* ent) { ent->FreeEntity(); }
// Only the low byte of global reaches EntityParent, so 1 and 257 both read as on and 256 reads as
// off; the same Switch rule applies to every global, recursive and obscurer argument below.
void EntityParent(Entity* ent, Entity* parent, int global) {
  ent->EntityParent(parent, Switch(global));
}
Entity* GetParent(Entity* ent) { return ent->GetParent(); }
int CountChildren(Entity* ent) { return ent->CountChildren(); }
Entity* GetChild(Entity* ent, int index) { return ent->GetChild(index); }
Entity* FindChild(Entity* ent, const char* name) { return ent->FindChild(name); }
void NameEntity(Entity* ent, const char* name) { ent->NameEntity(name); }

// The text is copied into one static buffer shared by all entities, so a later EntityName call,
// even for another entity, rewrites the characters an earlier returned pointer reads.
const char* EntityName(Entity* ent) {
  static std::string text;
  text = ent->EntityName();
  return text.c_str();
}

// EntityClass keeps its own static buffer, separate from EntityName's, so a pointer from one of
// the two is not overwritten by a call to the other.
const char* EntityClass(Entity* ent) {
  static std::string text;
  text = ent->EntityClass();
  return text.c_str();
}

// ---- Placement ----

void PositionEntity(Entity* ent, float x, float y, float z, int global) {
  ent->PositionEntity(x, y, z, Switch(global));
}
// MoveEntity takes no global switch and forwards only the three amounts.
void MoveEntity(Entity* ent, float x, float y, float z) { ent->MoveEntity(x, y, z); }
void TranslateEntity(Entity* ent, float x, float y, float z, int global) {
  ent->TranslateEntity(x, y, z, Switch(global));
}
void RotateEntity(Entity* ent, float pitch, float yaw, float roll, int global) {
  ent->RotateEntity(pitch, yaw, roll, Switch(global));
}
void TurnEntity(Entity* ent, float pitch, float yaw, float roll, int global) {
  ent->TurnEntity(pitch, yaw, roll, Switch(global));
}
void PointEntity(Entity* ent, Entity* target, float roll) { ent->PointEntity(target, roll); }
void ScaleEntity(Entity* ent, float x, float y, float z, int global) {
  ent->ScaleEntity(x, y, z, Switch(global));
}

// Each getter forwards the switched global flag, so EntityX(ent, 256) asks the same question as
// EntityX(ent, 0).
float EntityX(Entity* ent, int global) { return ent->EntityX(Switch(global)); }
float EntityY(Entity* ent, int global) { return ent->EntityY(Switch(global)); }
float EntityZ(Entity* ent, int global) { return ent->EntityZ(Switch(global)); }
float EntityPitch(Entity* ent, int global) { return ent->EntityPitch(Switch(global)); }
float EntityYaw(Entity* ent, int global) { return ent->EntityYaw(Switch(global)); }
float EntityRoll(Entity* ent, int global) { return ent->EntityRoll(Switch(global)); }
float EntityScaleX(Entity* ent, int global) { return ent->EntityScaleX(Switch(global)); }
float EntityScaleY(Entity* ent, int global) { return ent->EntityScaleY(Switch(global)); }
float EntityScaleZ(Entity* ent, int global) { return ent->EntityScaleZ(Switch(global)); }
float EntityDistance(Entity* ent, Entity* other) { return ent->EntityDistance(other); }
float DeltaYaw(Entity* ent, Entity* other) { return ent->DeltaYaw(other); }
float DeltaPitch(Entity* ent, Entity* other) { return ent->DeltaPitch(other); }

// The three TForm commands return nothing; their result is read afterwards through TFormedX,
// TFormedY and TFormedZ, which take no entity, so the result lives in state shared by all entities
// and the next TForm call replaces it.
void TFormPoint(float x, float y, float z, Entity* source, Entity* dest) {
  Entity::TFormPoint(x, y, z, source, dest);
}
void TFormVector(float x, float y, float z, Entity* source, Entity* dest) {
  Entity::TFormVector(x, y, z, source, dest);
}
void TFormNormal(float x, float y, float z, Entity* source, Entity* dest) {
  Entity::TFormNormal(x, y, z, source, dest);
}
// Call one of the TForm commands first; these three only read back the most recent transform.
float TFormedX() { return Entity::TFormedX(); }
float TFormedY() { return Entity::TFormedY(); }
float TFormedZ() { return Entity::TFormedZ(); }

// ---- Visibility and appearance (children switch off) ----

void ShowEntity(Entity* ent) { ent->ShowEntity(); }
void HideEntity(Entity* ent) { ent->HideEntity(); }
// The literal 0 is the children switch, so the order is set on ent alone; the same 0 follows each
// appearance setter down to EntityTexture.
void EntityOrder(Entity* ent, int order) { ent->EntityOrder(order, 0); }
void EntityAlpha(Entity* ent, float alpha) { ent->EntityAlpha(alpha, 0); }
void EntityColor(Entity* ent, float red, float green, float blue) {
  ent->EntityColor(red, green, blue, 0);
}
void EntityShininess(Entity* ent, float shininess) { ent->EntityShininess(shininess, 0); }
void EntityBlend(Entity* ent, int blend) { ent->EntityBlend(blend, 0); }
void EntityFX(Entity* ent, int fx) { ent->EntityFX(fx, 0); }
// frame and index pass through untouched, followed by the children switch 0.
void EntityTexture(Entity* ent, Texture* texture, int frame, int index) {
  ent->EntityTexture(texture, frame, index, 0);
}
// PaintEntity and GetEntityBrush forward without a children argument.
void PaintEntity(Entity* ent, Brush* brush) { ent->PaintEntity(brush); }
Brush* GetEntityBrush(Entity* ent) { return ent->GetEntityBrush(); }

// ---- Animation ----

void Animate(Entity* ent, int mode, float speed, int seq, int trans) {
  ent->Animate(mode, speed, seq, trans);
}
// A transition towards a sequence counts as animating even while the mode is 0 (stopped).
int Animating(Entity* ent) { return ent->anim_mode != 0 || ent->anim_trans != 0 ? 1 : 0; }
int AnimLength(Entity* ent) { return ent->AnimLength(); }
// AnimSeq reads the anim_seq field directly rather than calling an Entity operation, so it reports
// whatever that field holds at the moment.
int AnimSeq(Entity* ent) { return ent->anim_seq; }
float AnimTime(Entity* ent) { return ent->AnimTime(); }
void SetAnimTime(Entity* ent, float time, int seq) { ent->SetAnimTime(time, seq); }
int AddAnimSeq(Entity* ent, int length) { return ent->AddAnimSeq(length); }
// first_frame, last_frame and seq pass through in the same order, and the returned sequence number
// comes back unchanged.
int ExtractAnimSeq(Entity* ent, int first_frame, int last_frame, int seq) {
  return ent->ExtractAnimSeq(first_frame, last_frame, seq);
}
int LoadAnimSeq(Entity* ent, const char* file) { return ent->LoadAnimSeq(file); }
void SetAnimKey(Entity* ent, float frame, int pos_key, int rot_key, int scale_key) {
  ent->SetAnimKey(frame, pos_key, rot_key, scale_key);
}

// ---- Collision and pick settings and results ----

void EntityType(Entity* ent, int type, int recursive) { ent->EntityType(type, Switch(recursive)); }
int GetEntityType(Entity* ent) { return ent->GetEntityType(); }
void EntityRadius(Entity* ent, float radius_x, float radius_y) {
  ent->EntityRadius(radius_x, radius_y);
}
void EntityBox(Entity* ent, float x, float y, float z, float width, float height, float depth) {
  ent->EntityBox(x, y, z, width, height, depth);
}
void ResetEntity(Entity* ent) { ent->ResetEntity(); }
// The obscurer flag is reduced to its low byte; mode is forwarded as given.
void EntityPickMode(Entity* ent, int mode, int obscurer) {
  ent->EntityPickMode(mode, Switch(obscurer));
}
// The result is forwarded unchanged; the command itself adds no test or error report.
Entity* EntityCollided(Entity* ent, int type) { return ent->EntityCollided(type); }
int CountCollisions(Entity* ent) { return ent->CountCollisions(); }
// index selects one of the collisions counted by CountCollisions; these accessors check no range
// and forward index as given.
float CollisionX(Entity* ent, int index) { return ent->CollisionX(index); }
float CollisionY(Entity* ent, int index) { return ent->CollisionY(index); }
float CollisionZ(Entity* ent, int index) { return ent->CollisionZ(index); }
float CollisionNX(Entity* ent, int index) { return ent->CollisionNX(index); }
float CollisionNY(Entity* ent, int index) { return ent->CollisionNY(index); }
float CollisionNZ(Entity* ent, int index) { return ent->CollisionNZ(index); }
float CollisionTime(Entity* ent, int index) { return ent->CollisionTime(index); }
Entity* CollisionEntity(Entity* ent, int index) { return ent->CollisionEntity(index); }
// CollisionSurface and CollisionTriangle take the same index as the coordinate and normal
// accessors, so all of them describe one collision.
Surface* CollisionSurface(Entity* ent, int index) { return ent->CollisionSurface(index); }
int CollisionTriangle(Entity* ent, int index) { return ent->CollisionTriangle(index); }

}  // namespace commands
